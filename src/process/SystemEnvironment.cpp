/*
 * Reads the environment block, home folder and account shell afresh on each call and returns
 * copies, keeping no state.
 */
#include "process/SystemEnvironment.h"

#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace torvik {

TextMap ProcessSystemEnvironment::variables() const {
  TextMap variables;
  // environ itself can be null, for instance after clearenv.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      continue;
    }
    // The first definition wins, as getenv reads it.
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return variables;
}

std::string ProcessSystemEnvironment::home() const {
  return Paths::fromEnvironment().home().string();
}

std::optional<std::string> ProcessSystemEnvironment::accountShell() const {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing account record is no error to getpwuid_r: it returns 0 and leaves found null.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_shell == nullptr || found->pw_shell[0] == '\0') {
    return std::nullopt;
  }
  // pw_shell points into buffer, so it is copied before the buffer goes.
  return std::string(found->pw_shell);
}

} // namespace torvik

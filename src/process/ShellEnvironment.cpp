/*
 * Obtains the login shell's variables in a single attempt per object and publishes them laid over
 * the process environment. loadOnce claims the attempt, has read run the shell, merges the outcome
 * and stores it for captured to copy out. After a failed attempt captured stays empty for good,
 * since the claim is not given back.
 */
#include "process/ShellEnvironment.h"

#include "platform/Unicode.h"
#include "process/ChildMarker.h"
#include "process/SystemEnvironment.h"

#include <cstring>
#include <utility>

namespace torvik {

ShellEnvironment::ShellEnvironment(const SystemEnvironment& system,
                                   ProcessLauncher& launcher,
                                   ProcessTable& table,
                                   LiveRunners* live)
    : m_system(system), m_launcher(launcher), m_table(table), m_live(live) {}

std::optional<TextMap> ShellEnvironment::captured() const {
  const std::lock_guard lock(m_mutex);
  return m_loaded;
}

void ShellEnvironment::loadOnce(Duration timeout) {
  {
    // Held only for the claim, so captured does not wait while the shell runs.
    const std::lock_guard lock(m_mutex);
    if (std::exchange(m_started, true)) {
      return;
    }
  }
  auto login = read(loginShell(), timeout);
  if (!login) {
    return; // no second capture is tried in this run
  }
  TextMap mergedEnvironment = merge(m_system.variables(), *login);
  const std::lock_guard lock(m_mutex);
  m_loaded = std::move(mergedEnvironment);
}

const std::set<std::string, std::less<>>& ShellEnvironment::sessionKeys() {
  static const std::set<std::string, std::less<>> keys = {
      "PWD",  "OLDPWD",   "SHLVL", "_", "TERM", "TERM_PROGRAM", "TERM_PROGRAM_VERSION", "TERM_SESSION_ID",
      "TMUX", "TMUX_PANE"};
  return keys;
}

std::optional<TextMap> ShellEnvironment::parse(std::string_view bytes) {
  // The NUL is part of the search, so whatever start-up files print ahead of the marker is skipped
  // with it.
  const std::string marker = std::string(kMarker) + '\0';
  const auto at = bytes.find(marker);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  bytes.remove_prefix(at + marker.size());
  TextMap variables;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    const std::string_view piece = bytes.substr(0, end);
    // A last entry without a NUL still counts: "A=1\0B=2" gives A=1, then B=2 with end at npos,
    // which empties bytes and ends the loop.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (piece.empty() || !Unicode::isValidUTF8(piece)) {
      continue;
    }
    // The first "=" splits: "A=b=c" gives A the value "b=c", while "=x" is skipped.
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      continue;
    }
    variables[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
  }
  if (variables.empty()) {
    return std::nullopt;
  }
  return variables;
}

TextMap ShellEnvironment::merge(const TextMap& process, const TextMap& login) {
  TextMap result = process;
  for (const auto& [name, value] : login) {
    if (sessionKeys().count(name) != 0 || (name == "PATH" && value.empty())) {
      continue;
    }
    result[name] = value;
  }
  // Erased after the overlay, so it goes whichever side brought it.
  result.erase(ChildMarker::kVariable);
  return result;
}

} // namespace torvik

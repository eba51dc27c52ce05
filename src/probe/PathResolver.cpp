/*
 * Finds executables by name and builds the search path and environment for launched processes.
 * Lookups and path building share one ordered list of common folders, filled in the constructor,
 * and the same splitting and tilde expansion. resolveCommand turns a name into a path, while
 * normalizedLaunchCommand goes the other way for commands in a common folder. processEnvironment
 * lays configured variables over a base environment and treats an inherited PATH differently from
 * a configured one.
 */
#include "probe/PathResolver.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "probe/ShellEnvironment.h"
#include "probe/SystemEnvironment.h"
#include "probe/TextLines.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik {

namespace {

// Counts the leading entries of m_commonBinPaths that prependingCommonBins places ahead of the
// system folders. It must change together with the order of that list.
constexpr std::size_t kExtraFolderCount = 3;

// Drops empty pieces, so "/a::/b:" gives /a and /b. A shell would read an empty piece as the
// current folder; here it never becomes a search folder.
std::vector<std::string> splitPath(std::string_view value) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (begin <= value.size()) {
    const auto colon = value.find(':', begin);
    const auto end = colon == std::string_view::npos ? value.size() : colon;
    if (end > begin) {
      pieces.emplace_back(value.substr(begin, end - begin));
    }
    if (colon == std::string_view::npos) {
      break;
    }
    begin = colon + 1;
  }
  return pieces;
}

std::string joinPath(const std::vector<std::string>& pieces) {
  std::string joined;
  for (const auto& piece : pieces) {
    if (!joined.empty()) {
      joined += ':';
    }
    joined += piece;
  }
  return joined;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The regular-file test is needed because folders usually pass the X_OK check too. stat follows
// symbolic links, so a link to an executable file counts.
bool isUserExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

PathResolver::PathResolver(const SystemEnvironment& system,
                           const ShellEnvironment& shell,
                           ExecutableCheck isExecutable)
    : m_system(system), m_shell(shell),
      m_isExecutable(isExecutable ? std::move(isExecutable) : isUserExecutableFile), m_home(system.home()) {
  m_commonBinPaths = {"/opt/homebrew/bin", "/usr/local/bin",
                      (std::filesystem::path(m_home) / ".local/bin").string(), "/usr/bin", "/bin"};
}

std::string PathResolver::expandTilde(std::string_view text) const {
  return Paths(m_home).expandTilde(text);
}

bool PathResolver::isExistingFolder(std::string_view path) const {
  std::error_code error;
  return std::filesystem::is_directory(expandTilde(path), error);
}

TextMap PathResolver::fallbackEnvironment() const {
  if (auto captured = m_shell.captured()) {
    return std::move(*captured);
  }
  return m_system.variables();
}

std::string PathResolver::resolveCommand(std::string_view command, const TextMap& env) const {
  const std::string expanded = expandTilde(command);
  // A command with a slash is already a path and is returned without checking that it exists.
  if (expanded.find('/') != std::string::npos) {
    return expanded;
  }
  std::vector<std::string> folders;
  // A PATH in env replaces the fallback one even when it is empty; the common folders are still
  // searched after it.
  if (!env.empty() && env.count("PATH") != 0) {
    folders = splitPath(env.at("PATH"));
  } else {
    const TextMap fallback = fallbackEnvironment();
    if (const auto path = fallback.find("PATH"); path != fallback.end()) {
      folders = splitPath(path->second);
    }
  }
  for (const auto& common : m_commonBinPaths) {
    if (!contains(folders, common)) {
      folders.push_back(common);
    }
  }
  for (const auto& folder : folders) {
    const std::string candidate = (std::filesystem::path(expandTilde(folder)) / expanded).string();
    if (m_isExecutable(candidate)) {
      return candidate;
    }
  }
  // Nothing matched, so the bare name goes back to the caller; a result without a slash therefore
  // means not found.
  return expanded;
}

std::string PathResolver::prependingCommonBins(std::string_view path) const {
  std::vector<std::string> pieces = splitPath(path);
  auto insertAt = std::find_if(pieces.begin(), pieces.end(), [](const std::string& piece) {
    return piece == "/usr/bin" || piece == "/bin";
  });
  // Without a system folder in the path, the index is the end of the list and the extra folders
  // are appended.
  std::size_t index = static_cast<std::size_t>(insertAt - pieces.begin());
  for (std::size_t i = 0; i < kExtraFolderCount; ++i) {
    const std::string& extra = m_commonBinPaths[i];
    if (contains(pieces, extra)) {
      continue;
    }
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(index), extra);
    // Advancing keeps the extra folders in their listed order. "/usr/bin:/x" becomes the two fixed
    // extra folders, the one under the home folder, /usr/bin, /x and then /bin.
    ++index;
  }
  for (std::size_t i = kExtraFolderCount; i < m_commonBinPaths.size(); ++i) {
    if (!contains(pieces, m_commonBinPaths[i])) {
      pieces.push_back(m_commonBinPaths[i]);
    }
  }
  return joinPath(pieces);
}

std::string PathResolver::appendingCommonBins(std::string_view path) const {
  std::vector<std::string> pieces;
  for (const auto& piece : splitPath(path)) {
    // Each piece is expanded on its own, so a tilde in a later piece is handled too, and
    // duplicates are found by expanded path.
    pieces.push_back(expandTilde(piece));
  }
  for (const auto& common : m_commonBinPaths) {
    if (!contains(pieces, common)) {
      pieces.push_back(common);
    }
  }
  return joinPath(pieces);
}

TextMap PathResolver::processEnvironment(const TextMap& configEnv, const TextMap& base) const {
  TextMap environment = base;
  const auto basePath = base.find("PATH");
  environment["PATH"] = prependingCommonBins(basePath == base.end() ? std::string_view() : basePath->second);
  for (const auto& [name, value] : configEnv) {
    environment[name] = expandTilde(value);
  }
  // Replaces the value the loop just stored. A configured PATH keeps its own folders first and
  // does not include the base PATH.
  if (const auto ownPath = configEnv.find("PATH"); ownPath != configEnv.end()) {
    environment["PATH"] = appendingCommonBins(ownPath->second);
  }
  return environment;
}

std::string PathResolver::normalizedLaunchCommand(std::string_view command) const {
  const std::string expanded = expandTilde(Text::trimSpacesAndTabs(command));
  if (expanded.empty() || expanded.front() != '/') {
    return expanded;
  }
  std::string_view path = expanded;
  // Trailing slashes are ignored for the comparison only: "/usr/bin/npx/" gives npx, but a path
  // outside the common folders is returned with its slashes. The size test keeps "/" itself from
  // becoming empty.
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  const auto slash = path.rfind('/');
  const std::string parent(slash == 0 ? std::string_view("/") : path.substr(0, slash));
  if (contains(m_commonBinPaths, parent)) {
    return std::string(path.substr(slash + 1));
  }
  return expanded;
}

} // namespace torvik

/*
 * Turns command names and PATH values into what a launch needs, all built on one ordered list of
 * common bin folders. A command lookup walks the given PATH, or the fallback environment's, and
 * then the common folders. A child's environment starts from a base whose PATH is widened, and the
 * configured variables are laid over it. The same list decides which absolute commands are
 * shortened to a bare name for comparison.
 */
#include "process/PathResolver.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "process/CommandSearch.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"

#include <algorithm>
#include <filesystem>

namespace torvik {

namespace {

// The first three entries of m_commonBinPaths are the extra folders, the rest the system ones;
// reordering that list means changing this count.
constexpr std::size_t kExtraFolderCount = 3;

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

PathResolver::PathResolver(const SystemEnvironment& system,
                           const ShellEnvironment& shell,
                           ExecutableCheck isExecutable)
    : m_system(system), m_shell(shell),
      m_isExecutable(isExecutable ? std::move(isExecutable) : CommandSearch::isExecutableFile),
      m_home(system.home()) {
  m_commonBinPaths = {"/opt/homebrew/bin", "/usr/local/bin",
                      (std::filesystem::path(m_home) / ".local/bin").string(), "/usr/bin", "/bin"};
}

std::string PathResolver::expandTilde(std::string_view text) const {
  return Paths(m_home).expandTilde(text);
}

bool PathResolver::isExistingFolder(std::string_view path) const {
  std::error_code error;
  // The error_code overload makes a failed lookup count as "no folder" instead of throwing.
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
  if (expanded.find('/') != std::string::npos) {
    return expanded;
  }
  std::vector<std::string> folders;
  // An environment without a PATH is treated like an empty one: the search uses the fallback
  // environment's PATH.
  if (!env.empty() && env.count("PATH") != 0) {
    folders = CommandSearch::splitSearchPath(env.at("PATH"));
  } else {
    const TextMap fallback = fallbackEnvironment();
    if (const auto path = fallback.find("PATH"); path != fallback.end()) {
      folders = CommandSearch::splitSearchPath(path->second);
    }
  }
  // Appended last, so the caller's own folders win when both hold the command.
  for (const auto& common : m_commonBinPaths) {
    if (!contains(folders, common)) {
      folders.push_back(common);
    }
  }
  for (auto& folder : folders) {
    folder = expandTilde(folder);
  }
  return CommandSearch::firstExecutable(expanded, folders, m_isExecutable).value_or(expanded);
}

// Puts the extra folders just before the first system folder, so they win over it but not over
// what the user listed earlier. "/a:/usr/bin" becomes /a, /opt/homebrew/bin, /usr/local/bin,
// ~/.local/bin (with the real home), /usr/bin, /bin. Without a system folder they go to the end.
std::string PathResolver::prependingCommonBins(std::string_view path) const {
  std::vector<std::string> pieces = CommandSearch::splitSearchPath(path);
  auto insertAt = std::find_if(pieces.begin(), pieces.end(), [](const std::string& piece) {
    return piece == "/usr/bin" || piece == "/bin";
  });
  // An index, because inserting into the vector can invalidate the iterator. It moves on after
  // each insertion, which keeps the extras in list order.
  std::size_t index = static_cast<std::size_t>(insertAt - pieces.begin());
  for (std::size_t i = 0; i < kExtraFolderCount; ++i) {
    const std::string& extra = m_commonBinPaths[i];
    if (contains(pieces, extra)) {
      continue;
    }
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(index), extra);
    ++index;
  }
  for (std::size_t i = kExtraFolderCount; i < m_commonBinPaths.size(); ++i) {
    if (!contains(pieces, m_commonBinPaths[i])) {
      pieces.push_back(m_commonBinPaths[i]);
    }
  }
  return CommandSearch::joinSearchPath(pieces);
}

std::string PathResolver::appendingCommonBins(std::string_view path) const {
  std::vector<std::string> pieces;
  for (const auto& piece : CommandSearch::splitSearchPath(path)) {
    pieces.push_back(expandTilde(piece));
  }
  for (const auto& common : m_commonBinPaths) {
    if (!contains(pieces, common)) {
      pieces.push_back(common);
    }
  }
  return CommandSearch::joinSearchPath(pieces);
}

TextMap PathResolver::processEnvironment(const TextMap& configEnv, const TextMap& base) const {
  TextMap environment = base;
  const auto basePath = base.find("PATH");
  environment["PATH"] = prependingCommonBins(basePath == base.end() ? std::string_view() : basePath->second);
  for (const auto& [name, value] : configEnv) {
    environment[name] = expandTilde(value);
  }
  // Replaces what the loop stored: expanding "~/a:~/b" as one value reaches only the leading "~",
  // while here each folder is expanded. The base's PATH is not merged in.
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
  // Trailing slashes are dropped only for the comparison: "/usr/bin/node/" gives "node", but
  // "/opt/x/node/" is returned with its slash.
  std::string_view path = expanded;
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  const auto slash = path.rfind('/');
  // For "/node" the text before the slash is empty, so the root is named explicitly.
  const std::string parent(slash == 0 ? std::string_view("/") : path.substr(0, slash));
  if (contains(m_commonBinPaths, parent)) {
    return std::string(path.substr(slash + 1));
  }
  return expanded;
}

} // namespace torvik

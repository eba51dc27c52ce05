#pragma once

#include "platform/TextMap.h"
#include "process/CommandSearch.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

class ShellEnvironment;
class SystemEnvironment;

/// Finds the executable of a server's command, builds a child's environment and normalises launch
/// commands for comparison. An application started by the desktop has a short PATH; the agents
/// were usually started from a terminal, so common bin folders are searched too.
class PathResolver {
public:
  /// True when the path names a regular file that the user may execute.
  using ExecutableCheck = CommandSearch::ExecutableCheck;

  /// The environment sources must outlive the resolver. Without a check, the file system decides.
  PathResolver(const SystemEnvironment& system,
               const ShellEnvironment& shell,
               ExecutableCheck isExecutable = {});

  /// /opt/homebrew/bin, /usr/local/bin, ~/.local/bin, /usr/bin, /bin; the last two are the
  /// system folders.
  const std::vector<std::string>& commonBinPaths() const { return m_commonBinPaths; }

  /// An absolute path when the command is found on the search path; else the command with only
  /// "~" expanded. A command that contains "/" is returned without a search.
  std::string resolveCommand(std::string_view command, const TextMap& env) const;
  /// The complete environment of a child: the base with the common folders in its PATH, the
  /// entry's variables laid over it, and the entry's own PATH first when it names one.
  TextMap processEnvironment(const TextMap& configEnv, const TextMap& base) const;
  /// The text under which launch commands are compared: an executable in a common folder is
  /// named by its last path component only.
  std::string normalizedLaunchCommand(std::string_view command) const;
  /// The PATH value with "~" expanded in each folder and the missing common folders appended.
  std::string appendingCommonBins(std::string_view path) const;

  /// "~" alone, or a leading "~/", replaced by the home folder; anything else unchanged.
  std::string expandTilde(std::string_view text) const;
  /// True when the path, "~" expanded, is an existing folder.
  bool isExistingFolder(std::string_view path) const;
  /// The executable check in use.
  bool isExecutableFile(const std::string& path) const { return m_isExecutable(path); }
  const std::string& home() const { return m_home; }

  /// The environment that searches and children start from when nothing else is given: the
  /// captured login environment, else the process environment.
  TextMap fallbackEnvironment() const;

private:
  std::string prependingCommonBins(std::string_view path) const;

  const SystemEnvironment& m_system;
  const ShellEnvironment& m_shell;
  ExecutableCheck m_isExecutable;
  std::string m_home;
  std::vector<std::string> m_commonBinPaths;
};

} // namespace torvik

#pragma once

#include "platform/TextMap.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace torvik {

/// One child process to launch, with its three standard descriptors already made.
struct SpawnRequest {
  std::string path;              ///< the executable
  std::vector<std::string> argv; ///< argv[0] included
  /// The complete environment; nothing: this process's own, as it stands.
  std::optional<TextMap> environment;
  std::optional<std::string> workingDirectory;
  /// Become the child's descriptors 0, 1 and 2. Each is above 2, or its own number: the child
  /// then shares this process's standard stream.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  bool newSession = false; ///< lead a new session (no controlling terminal), not only a new group
  /// Keep running when this process ends. Left false, the kernel kills the child (SIGKILL) as
  /// soon as this process is gone, however it ended: only what is started for the user to keep
  /// (a file manager) outlives it.
  bool outlivesParent = false;
};

/// What launching gave: a pid, or the system's error number.
struct LaunchResult {
  pid_t pid = -1;
  int error = 0;
};

/// Starts child processes. The child leads its own process group, has every signal at its default
/// action with an empty signal mask (the application ignores SIGPIPE; children must not inherit
/// that), holds no descriptor but the three it is given, and ends with this process unless it is
/// asked to outlive it.
class ProcessLauncher {
public:
  virtual ~ProcessLauncher() = default;
  virtual LaunchResult launch(const SpawnRequest& request) = 0;
};

/// The launcher over clone(CLONE_VM | CLONE_VFORK), the way posix_spawn starts a child, with the
/// parent-death signal set in the child, which posix_spawn cannot do. Every child is started on
/// this process's one spawn thread (`SpawnThread`): the kernel sends the parent-death signal when
/// the thread that started the child ends, and that thread lives as long as the process.
class CloneLauncher final : public ProcessLauncher {
public:
  LaunchResult launch(const SpawnRequest& request) override;
  /// Launches from the calling thread, which the child's parent-death signal then follows: for a
  /// process whose calling thread lasts as long as it does and that must start no thread, such as
  /// one forked from another without an exec (the copy of a spawn thread is no thread at all).
  static LaunchResult launchFromThisThread(const SpawnRequest& request);
};

} // namespace torvik

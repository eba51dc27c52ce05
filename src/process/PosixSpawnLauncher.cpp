/*
 * Starts a child with posix_spawn, in a session or process group of its own, with clean signal
 * state and only the three standard descriptors. The launch first checks the descriptors, then has
 * SpawnSetup record attributes and file actions, builds the argument and environment arrays, and
 * spawns. Each failure comes back as pid -1 with an error number.
 */
#include "process/ProcessLauncher.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>

extern char** environ;

namespace torvik {

namespace {

// Owns the spawn attributes and file actions for one launch.
class SpawnSetup {
public:
  // The constructor cannot return an error, so both results are kept: prepare reports them, and
  // the destructor destroys only what was initialised.
  SpawnSetup() {
    m_attrError = posix_spawnattr_init(&m_attr);
    m_actionsError = posix_spawn_file_actions_init(&m_actions);
  }
  ~SpawnSetup() {
    if (m_attrError == 0) {
      posix_spawnattr_destroy(&m_attr);
    }
    if (m_actionsError == 0) {
      posix_spawn_file_actions_destroy(&m_actions);
    }
  }
  // A copy would destroy the same attributes and actions twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int prepare(const SpawnRequest& request) {
    if (m_attrError != 0 || m_actionsError != 0) {
      return m_attrError != 0 ? m_attrError : m_actionsError;
    }
    sigset_t all;
    sigset_t none;
    // Ignored signals and the signal mask survive an exec, so without this the child would inherit
    // both from this process.
    sigfillset(&all);
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    flags |= request.newSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
    if (int error = posix_spawnattr_setflags(&m_attr, flags); error != 0) {
      return error;
    }
    if (int error = posix_spawnattr_setsigdefault(&m_attr, &all); error != 0) {
      return error;
    }
    if (int error = posix_spawnattr_setsigmask(&m_attr, &none); error != 0) {
      return error;
    }
    // Group 0 makes the child the leader of a new group whose id is its own pid. It takes effect
    // only with POSIX_SPAWN_SETPGROUP; a new session brings its own group.
    if (int error = posix_spawnattr_setpgroup(&m_attr, 0); error != 0) {
      return error;
    }
    // The child runs file actions in the order they are added: the copies must precede the
    // closing, which would otherwise close their sources.
    const int descriptors[3] = {request.stdinFd, request.stdoutFd, request.stderrFd};
    for (int target = 0; target < 3; ++target) {
      if (descriptors[target] == target) {
        continue; // shared with this process
      }
      if (int error = posix_spawn_file_actions_adddup2(&m_actions, descriptors[target], target); error != 0) {
        return error;
      }
    }
    // Whatever else the application has open (another probe's pipes included) stays behind.
    if (int error = posix_spawn_file_actions_addclosefrom_np(&m_actions, 3); error != 0) {
      return error;
    }
    // The folder changes before the exec, so a relative program path is looked up from the new
    // one.
    if (request.workingDirectory) {
      if (int error = posix_spawn_file_actions_addchdir_np(&m_actions, request.workingDirectory->c_str());
          error != 0) {
        return error;
      }
    }
    return 0;
  }

  const posix_spawnattr_t* attr() const { return &m_attr; }
  const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
  posix_spawnattr_t m_attr{};
  posix_spawn_file_actions_t m_actions{};
  int m_attrError = 0;
  int m_actionsError = 0;
};

} // namespace

LaunchResult PosixSpawnLauncher::launch(const SpawnRequest& request) {
  // For example {0, 5, 6} passes, but {5, 0, 6} gives EBADF: descriptor 0 would be replaced before
  // it is copied to 1. Negative values are refused too.
  const int descriptors[3] = {request.stdinFd, request.stdoutFd, request.stderrFd};
  for (int target = 0; target < 3; ++target) {
    // The caller keeps its descriptors above the standard ones, so dup2 always clears
    // close-on-exec and no action overwrites a descriptor a later one still reads.
    if (descriptors[target] < 3 && descriptors[target] != target) {
      return LaunchResult{-1, EBADF};
    }
  }
  SpawnSetup setup;
  if (int error = setup.prepare(request); error != 0) {
    return LaunchResult{-1, error};
  }
  // The pointers refer to the request's own strings, which must stay unchanged until the spawn
  // returns.
  std::vector<char*> argv;
  argv.reserve(request.argv.size() + 1);
  for (const auto& argument : request.argv) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<std::string> environmentText;
  std::vector<char*> envp;
  if (request.environment) {
    // All strings are stored before a pointer is taken, as a growing vector would move them.
    environmentText.reserve(request.environment->size());
    for (const auto& [name, value] : *request.environment) {
      environmentText.push_back(name + "=" + value);
    }
    envp.reserve(environmentText.size() + 1);
    for (auto& entry : environmentText) {
      envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  // Returns the error number itself rather than setting errno, and does not search PATH. An empty
  // environment in the request gives the child no variables; an absent one passes on this
  // process's.
  const int error = posix_spawn(&pid, request.path.c_str(), setup.actions(), setup.attr(), argv.data(),
                                request.environment ? envp.data() : environ);
  if (error != 0) {
    return LaunchResult{-1, error};
  }
  return LaunchResult{pid, 0};
}

} // namespace torvik

#include "process/ProcessLauncher.h"
#include "process/SpawnThread.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace torvik {

namespace {

// The child runs on a stack of its own while it shares the memory of this process, until exec.
constexpr std::size_t kChildStack = 256 * 1024;
// The kernel's signal set: 64 signals.
constexpr std::size_t kSignalSetBytes = sizeof(uint64_t);
constexpr int kLastSignal = 64;

// The kernel's struct sigaction, for rt_sigaction itself: the child calls the kernel directly, so
// that nothing of the C library (or a sanitizer's wrapper around it) runs in it.
struct KernelSigaction {
  void (*handler)(int) = SIG_DFL;
  unsigned long flags = 0;
  void (*restorer)() = nullptr;
  uint64_t mask = 0;
};

// Everything the child needs, made before it starts: the child may only make system calls.
struct ChildPlan {
  const char* path = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* workingDirectory = nullptr;
  int descriptors[3] = {-1, -1, -1};
  bool newSession = false;
  bool endsWithParent = true;
  pid_t parent = 0;
  long descriptorLimit = 0; ///< for closing descriptors one by one where close_range is missing
  int error = 0;            ///< written by the child when it fails before the exec
};

[[noreturn]] void childFails(ChildPlan& plan, int error) {
  plan.error = error != 0 ? error : EINVAL;
  ::syscall(SYS_exit, 127);
  __builtin_unreachable();
}

// The child, between clone and exec. It shares this process's memory (this process's thread waits
// meanwhile), so it touches nothing but the plan and the kernel.
__attribute__((no_sanitize("address", "undefined"))) int childMain(void* argument) {
  ChildPlan& plan = *static_cast<ChildPlan*>(argument);
  // Every signal at its default action: no handler of this process may run here, and what this
  // process ignores (SIGPIPE) must not stay ignored in the child. The spawn thread blocks every
  // signal, so none came in before this.
  const KernelSigaction byDefault;
  for (int number = 1; number <= kLastSignal; ++number) {
    if (number != SIGKILL && number != SIGSTOP) {
      ::syscall(SYS_rt_sigaction, number, &byDefault, nullptr, kSignalSetBytes);
    }
  }
  if (plan.newSession ? ::syscall(SYS_setsid) < 0 : ::syscall(SYS_setpgid, 0, 0) != 0) {
    childFails(plan, errno);
  }
  if (plan.endsWithParent) {
    if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0) {
      childFails(plan, errno);
    }
    // This process may have been killed before the signal was set: the child then has another
    // parent already, and no signal will ever come.
    if (::syscall(SYS_getppid) != plan.parent) {
      ::syscall(SYS_exit, 127);
    }
  }
  for (int target = 0; target < 3; ++target) {
    // Each descriptor given is above 2 or its own number, so no copy overwrites one still to come;
    // dup2 leaves the copy open across the exec.
    if (plan.descriptors[target] != target && ::syscall(SYS_dup3, plan.descriptors[target], target, 0) < 0) {
      childFails(plan, errno);
    }
  }
  // Whatever else this process has open (another probe's pipes included) stays behind.
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
    for (long fd = 3; fd < plan.descriptorLimit; ++fd) {
      ::syscall(SYS_close, fd);
    }
  }
  if (plan.workingDirectory != nullptr && ::syscall(SYS_chdir, plan.workingDirectory) != 0) {
    childFails(plan, errno);
  }
  const uint64_t none = 0;
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, kSignalSetBytes);
  ::syscall(SYS_execve, plan.path, plan.argv, plan.envp);
  childFails(plan, errno);
}

// Starts the child; runs on the spawn thread, which the child's parent-death signal follows.
LaunchResult cloneChild(ChildPlan& plan) {
  void* stack =
      ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    return LaunchResult{-1, errno};
  }
  // CLONE_VFORK: this thread waits until the child has called exec or ended, as posix_spawn does.
  const pid_t pid =
      ::clone(childMain, static_cast<char*>(stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  const int cloneError = errno;
  ::munmap(stack, kChildStack);
  if (pid < 0) {
    return LaunchResult{-1, cloneError};
  }
  if (plan.error != 0) {
    // It ended before its program ran: reap it here, as nobody else knows of it.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return LaunchResult{-1, plan.error};
  }
  return LaunchResult{pid, 0};
}

long descriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return static_cast<long>(limit.rlim_cur);
  }
  return 65536;
}

} // namespace

namespace {

// Makes the child's plan from the request and starts it through `start`, which runs cloneChild on
// the thread the child's parent-death signal is to follow.
template <class Start> LaunchResult launchWith(const SpawnRequest& request, Start start) {
  const int descriptors[3] = {request.stdinFd, request.stdoutFd, request.stderrFd};
  for (int target = 0; target < 3; ++target) {
    // The caller keeps its descriptors above the standard ones, so no copy in the child
    // overwrites a descriptor a later one still reads.
    if (descriptors[target] < 3 && descriptors[target] != target) {
      return LaunchResult{-1, EBADF};
    }
  }
  std::vector<char*> argv;
  argv.reserve(request.argv.size() + 1);
  for (const auto& argument : request.argv) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<std::string> environmentText;
  std::vector<char*> envp;
  if (request.environment) {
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

  ChildPlan plan;
  plan.path = request.path.c_str();
  plan.argv = argv.data();
  plan.envp = request.environment ? envp.data() : environ;
  plan.workingDirectory = request.workingDirectory ? request.workingDirectory->c_str() : nullptr;
  for (int target = 0; target < 3; ++target) {
    plan.descriptors[target] = descriptors[target];
  }
  plan.newSession = request.newSession;
  plan.endsWithParent = !request.outlivesParent;
  plan.parent = ::getpid();
  plan.descriptorLimit = descriptorLimit();
  return start(plan);
}

} // namespace

LaunchResult CloneLauncher::launch(const SpawnRequest& request) {
  return launchWith(request, [](ChildPlan& plan) {
    LaunchResult result{-1, EAGAIN};
    if (!SpawnThread::run([&] { result = cloneChild(plan); })) {
      return LaunchResult{-1, EAGAIN};
    }
    return result;
  });
}

LaunchResult CloneLauncher::launchFromThisThread(const SpawnRequest& request) {
  return launchWith(request, [](ChildPlan& plan) { return cloneChild(plan); });
}

} // namespace torvik

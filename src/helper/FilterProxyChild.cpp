#include "helper/FilterProxyChild.h"

#include "helper/FilterProxy.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace torvik::FilterProxy {

namespace {

constexpr const char* kDefaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

bool isExecutableFile(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// State and process group of one /proc entry: the fields after the command name, which may
// itself hold spaces and parentheses.
struct ProcStat {
  char state = '?';
  long group = 0;
};

std::optional<ProcStat> readProcStat(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  char buffer[512];
  const ssize_t size = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (size <= 0) {
    return std::nullopt;
  }
  const std::string_view text(buffer, static_cast<std::size_t>(size));
  const auto close = text.rfind(')');
  if (close == std::string_view::npos || close + 2 >= text.size()) {
    return std::nullopt;
  }
  ProcStat stat;
  stat.state = text[close + 2];
  // After the state: ppid, then pgrp.
  const std::string rest(text.substr(close + 3));
  long ppid = 0;
  if (std::sscanf(rest.c_str(), " %ld %ld", &ppid, &stat.group) != 2) {
    return std::nullopt;
  }
  return stat;
}

bool isLive(char state) {
  return state != 'Z' && state != 'X' && state != 'x';
}

std::optional<siginfo_t> waitChild(pid_t pid, int extra) {
  siginfo_t info{};
  for (;;) {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | extra) == 0) {
      break;
    }
    if (errno != EINTR) {
      return std::nullopt;
    }
  }
  if (info.si_pid == 0) {
    return std::nullopt; // WNOHANG: still running
  }
  return info;
}

} // namespace

std::optional<std::string> resolve(const std::string& command, const char* pathVariable) {
  if (command.empty()) {
    return std::nullopt;
  }
  if (command.find('/') != std::string::npos) {
    std::filesystem::path path(command);
    if (path.is_relative()) {
      std::error_code error;
      path = std::filesystem::current_path(error) / path;
    }
    std::string normal = path.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') {
      normal.pop_back();
    }
    return isExecutableFile(normal) ? std::optional(normal) : std::nullopt;
  }
  const std::string_view search = pathVariable != nullptr ? pathVariable : kDefaultSearchPath;
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string_view::npos) {
      end = search.size();
    }
    const std::string_view folder = search.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) {
      continue; // an empty entry does not stand for the current folder here
    }
    std::string candidate(folder);
    if (candidate.back() != '/') {
      candidate += '/';
    }
    candidate += command;
    if (::access(candidate.c_str(), F_OK) == 0 && !isDirectory(candidate) && isExecutableFile(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

Spawned spawnChild(const std::string& executable,
                   const std::vector<std::string>& arguments,
                   int stdinFd,
                   int stdoutFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const auto& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);

  Spawned spawned;
  const int result =
      ::posix_spawn(&spawned.pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    spawned.pid = -1;
    spawned.error = result;
  }
  return spawned;
}

std::optional<siginfo_t> waitForExit(pid_t pid) {
  return waitChild(pid, 0);
}

std::optional<siginfo_t> exitedChild(pid_t pid) {
  return waitChild(pid, WNOHANG);
}

int statusOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : 1;
}

bool processAlive(pid_t pid) {
  if (pid < 1) {
    return false;
  }
  const auto stat = readProcStat("/proc/" + std::to_string(pid) + "/stat");
  return stat && isLive(stat->state);
}

bool processGroupAlive(pid_t group) {
  if (group < 1 || (::kill(-group, 0) != 0 && errno == ESRCH)) {
    return false;
  }
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) {
    return true; // cannot look: assume it is there, so the stop waits its full time
  }
  bool alive = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
      continue;
    }
    const auto stat = readProcStat(std::string("/proc/") + entry->d_name + "/stat");
    if (stat && stat->group == group && isLive(stat->state)) {
      alive = true;
      break;
    }
  }
  ::closedir(proc);
  return alive;
}

void stopGroup(pid_t pid) {
  if (pid < 1) {
    return;
  }
  if (::kill(-pid, SIGTERM) != 0) {
    ::kill(pid, SIGTERM);
  }
  for (int look = 0; look < 30; ++look) {
    if (!processGroupAlive(pid) && !processAlive(pid)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (::kill(-pid, SIGKILL) != 0) {
    ::kill(pid, SIGKILL);
  }
}

} // namespace torvik::FilterProxy

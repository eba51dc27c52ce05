#include "helper/FilterProxyChild.h"

#include "helper/FilterProxy.h"
#include "process/CommandSearch.h"
#include "process/ProcProcessTable.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace torvik::FilterProxy {

namespace {

constexpr const char* kDefaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// What stands at a path that did not pass the executable check, in the shell's terms.
Unresolved unrunnable(const std::string& shown, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {kNotFoundStatus, "could not find " + shown};
  }
  if (S_ISDIR(info.st_mode)) {
    return {kNotExecutableStatus, shown + " is a folder, not a program"};
  }
  return {kNotExecutableStatus, shown + " is not executable"};
}

} // namespace

Expected<std::string, Unresolved> resolve(const std::string& command, const char* pathVariable) {
  if (command.empty()) {
    return Unexpected(Unresolved{kNotFoundStatus, "could not find " + command});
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
    if (CommandSearch::isExecutableFile(normal)) {
      return normal;
    }
    return Unexpected(unrunnable(command, normal));
  }
  const std::string_view search = pathVariable != nullptr ? pathVariable : kDefaultSearchPath;
  // Never the current folder: an agent starts the filter from wherever it runs, a project's
  // folder included.
  const auto folders = CommandSearch::absoluteSearchPath(search);
  if (auto found = CommandSearch::firstExecutable(command, folders, CommandSearch::isExecutableFile)) {
    return std::move(*found);
  }
  // Folders of that name are passed over, as a shell does; a file without the permission is named.
  const auto plainFile = CommandSearch::firstExecutable(command, folders, [](const std::string& candidate) {
    struct stat info {};
    return ::stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  });
  if (plainFile) {
    return Unexpected(Unresolved{kNotExecutableStatus, *plainFile + " is not executable"});
  }
  return Unexpected(Unresolved{kNotFoundStatus, "could not find " + command});
}

LaunchResult spawnChild(const std::string& executable,
                        const std::vector<std::string>& arguments,
                        int stdinFd,
                        int stdoutFd) {
  SpawnRequest request;
  request.path = executable;
  request.argv.push_back(executable);
  request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
  request.stdinFd = stdinFd;
  request.stdoutFd = stdoutFd;
  request.stderrFd = STDERR_FILENO;
  return CloneLauncher().launch(request);
}

int statusOf(const std::optional<Termination>& end) {
  return end && end->reason == Termination::Reason::exit ? end->status : 1;
}

void stopGroup(pid_t pid) {
  if (pid < 1) {
    return;
  }
  if (::kill(-pid, SIGTERM) != 0) {
    ::kill(pid, SIGTERM);
  }
  const ProcProcessTable table;
  for (int look = 0; look < 30; ++look) {
    if (!table.groupHasLiveMember(pid) && !table.isAlive(pid)) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (::kill(-pid, SIGKILL) != 0) {
    ::kill(pid, SIGKILL);
  }
}

} // namespace torvik::FilterProxy

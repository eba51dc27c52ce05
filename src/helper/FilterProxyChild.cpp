#include "helper/FilterProxyChild.h"

#include "helper/FilterProxy.h"
#include "process/CommandSearch.h"
#include "process/ProcProcessTable.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace torvik::FilterProxy {

namespace {

constexpr const char* kDefaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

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
    return CommandSearch::isExecutableFile(normal) ? std::optional(normal) : std::nullopt;
  }
  const std::string_view search = pathVariable != nullptr ? pathVariable : kDefaultSearchPath;
  return CommandSearch::firstExecutable(command, CommandSearch::splitSearchPath(search),
                                        CommandSearch::isExecutableFile);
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
  return PosixSpawnLauncher().launch(request);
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

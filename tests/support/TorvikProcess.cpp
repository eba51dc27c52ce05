#include "support/TorvikProcess.h"

#include "support/SpawnWords.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace torvik::test {

TorvikProcess::TorvikProcess(const std::string& executable,
                             const TempHome& home,
                             const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& variables) {
  std::map<std::string, std::string> environment = inheritedEnvironment();
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TORVIK_DEMO"}) {
    environment.erase(name);
  }
  environment["HOME"] = home.path().string();
  environment["QT_QPA_PLATFORM"] = "offscreen";
  environment[ProcessMarker::kVariable] = m_marker.value();
  for (const auto& [name, value] : variables) {
    environment[name] = value;
  }
  std::vector<std::string> texts = environmentWords(environment);
  std::vector<char*> envp = nullTerminated(texts);
  std::vector<std::string> words{executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = nullTerminated(words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&m_pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    m_pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

TorvikProcess::~TorvikProcess() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  m_marker.killSurvivors();
}

void TorvikProcess::signal(int number) const {
  if (m_pid > 0) {
    ::kill(m_pid, number);
  }
}

std::optional<int> TorvikProcess::waitForExit(std::chrono::milliseconds limit) {
  if (m_pid <= 0) {
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
    if (ended == m_pid) {
      m_pid = -1;
      return status;
    }
    if (ended < 0 && errno != EINTR) {
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<pid_t> TorvikProcess::childrenLeft() const {
  std::vector<pid_t> left;
  for (const pid_t pid : m_marker.survivors()) {
    if (pid != m_pid) {
      left.push_back(pid);
    }
  }
  return left;
}

} // namespace torvik::test

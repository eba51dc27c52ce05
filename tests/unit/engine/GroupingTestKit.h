#pragma once

#include "model/ServerSnapshot.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ShellEnvironment.h"
#include "support/ProbeTestServices.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace torvik::test {

/// A resolver over the made-up home "/home/ana" whose login environment is never captured.
struct ResolverKit {
  static FakeSystemEnvironment anasSystem() {
    FakeSystemEnvironment system;
    system.m_home = "/home/ana";
    return system;
  }

  FakeSystemEnvironment system = anasSystem();
  CloneLauncher launcher;
  ProcProcessTable table;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell, [](const std::string&) { return false; }};
};

/// A stdio declaration of `name` by the agent `label`.
inline ServerConfig stdio(const std::string& label,
                          const std::string& name,
                          const std::string& command,
                          std::vector<std::string> args = {}) {
  ServerConfig config;
  config.id = "reg:" + label + ":global:" + name;
  config.name = name;
  config.source = {label, "/home/ana/." + label + ".json"};
  config.command = command;
  config.args = std::move(args);
  return config;
}

/// A remote declaration of `name` by the agent `label`.
inline ServerConfig remote(const std::string& label, const std::string& name, const std::string& url) {
  ServerConfig config;
  config.id = "reg:" + label + ":global:" + name;
  config.name = name;
  config.source = {label, "/home/ana/." + label + ".json"};
  config.transport = TransportKind::http;
  config.url = url;
  return config;
}

inline ServerSnapshot snapshot(ServerConfig config,
                               HealthState state = HealthState::healthy,
                               std::optional<std::string> reason = std::nullopt) {
  ServerSnapshot s;
  s.config = std::move(config);
  s.state = state;
  s.failureReason = std::move(reason);
  return s;
}

/// Waits for a condition with a generous deadline (the machine may be loaded); true when it
/// came true.
template <typename Condition> bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

/// A child process running a copy of sleep(1) for two minutes, killed and reaped by stop() or
/// at the end of the test.
class SleepingChild {
public:
  explicit SleepingChild(const std::filesystem::path& program = "/bin/sleep") {
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("120"), nullptr};
    if (::posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      m_pid = -1;
    }
  }
  ~SleepingChild() { stop(); }
  SleepingChild(const SleepingChild&) = delete;
  SleepingChild& operator=(const SleepingChild&) = delete;

  pid_t pid() const { return m_pid; }
  void stop() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }

private:
  pid_t m_pid = -1;
};

} // namespace torvik::test

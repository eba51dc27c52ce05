#pragma once

// The stdio servers of the engine's benchmarks and what they do with them by hand: where they are,
// a home that declares one many times, and starting them outside torvik.

#include "platform/ScopeGuard.h"
#include "probe/MCPJSONRPC.h"
#include "process/CommandSearch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace torvik::bench {

/// The reference server's script, installed by scripts/install-deps.
inline std::string everythingScript() {
  return (std::filesystem::path(TORVIK_SOURCE_DIR) / "tests/e2e/node_modules/@modelcontextprotocol/"
                                                     "server-everything/dist/index.js")
      .string();
}

/// The words that start a stdio server: the command, then its arguments.
using ServerWords = std::vector<std::string>;

/// The reference server, started as its package's instructions say.
inline ServerWords everythingWords() {
  return {"node", everythingScript(), "stdio"};
}

/// A small server written with the SDK (benchmarks/SmallSdkServer.cjs), started as users write
/// it: node by its full path, so no search path is walked.
inline ServerWords smallServerWords() {
  const char* path = std::getenv("PATH");
  const auto node = CommandSearch::firstExecutable("node", CommandSearch::splitSearchPath(path ? path : ""),
                                                   CommandSearch::isExecutableFile);
  return {node.value_or("node"),
          (std::filesystem::path(TORVIK_SOURCE_DIR) / "benchmarks/SmallSdkServer.cjs").string()};
}

/// Cursor's config text declaring `count` servers started by `words`, named `<prefix><number>`.
/// Distinct environments make distinct launch setups, so each entry is its own probe.
inline std::string serversStartedBy(const ServerWords& words, int count, const std::string& prefix) {
  nlohmann::json servers = nlohmann::json::object();
  const ServerWords args(words.begin() + 1, words.end());
  for (int i = 0; i < count; ++i) {
    servers[prefix + std::to_string(i)] = {
        {"command", words.front()}, {"args", args}, {"env", {{"TORVIK_BENCH_INSTANCE", std::to_string(i)}}}};
  }
  return nlohmann::json{{"mcpServers", servers}}.dump();
}

/// Cursor's config text declaring `count` reference servers.
inline std::string everythingServers(int count) {
  return serversStartedBy(everythingWords(), count, "everything-");
}

/// One server started by hand, taken through initialize and tools/list, and killed at its last
/// answer: what a probe must do at the least.
class HandProbe {
public:
  explicit HandProbe(const ServerWords& words = everythingWords()) {
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, words.front().c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_input = in[1];
    m_output = out[0];
    send(MCPJSONRPC::initializeRequest(MCPJSONRPC::kInitializeID, MCPJSONRPC::kFirstProtocolVersion));
  }
  ~HandProbe() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_input);
    ::close(m_output);
  }
  /// Kills the server without waiting for its end, which takes a while for a process as large as
  /// node; returns its pid for the caller to reap later.
  pid_t killed() {
    ::kill(m_pid, SIGKILL);
    return std::exchange(m_pid, -1);
  }
  HandProbe(const HandProbe&) = delete;
  HandProbe& operator=(const HandProbe&) = delete;

  int output() const { return m_output; }
  bool answeredInitialize() const { return m_stage == Stage::listing || m_stage == Stage::done; }
  bool answeredAll() const { return m_stage == Stage::done; }
  bool failed() const { return m_stage == Stage::failed; }

  /// Reads what arrived and answers it; call when the output is readable.
  void readAvailable() {
    char buffer[65536];
    const ssize_t count = ::read(m_output, buffer, sizeof buffer);
    if (count <= 0) {
      if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        m_stage = m_stage == Stage::done ? m_stage : Stage::failed;
      }
      return;
    }
    m_pending.append(buffer, static_cast<std::size_t>(count));
    for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
      const auto line = nlohmann::json::parse(m_pending.substr(0, end), nullptr, false);
      m_pending.erase(0, end + 1);
      if (line.is_object() && line.contains("id") && line["id"].is_number_integer()) {
        answered(line["id"].get<int64_t>());
      }
    }
  }

private:
  enum class Stage { initializing, listing, done, failed };

  void send(const nlohmann::json& message) {
    const std::string line = MCPJSONRPC::line(message);
    if (::write(m_input, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      m_stage = Stage::failed;
    }
  }
  void answered(int64_t id) {
    if (m_stage == Stage::initializing && id == MCPJSONRPC::kInitializeID) {
      m_stage = Stage::listing;
      send(MCPJSONRPC::initializedNotification());
      send(MCPJSONRPC::toolsListRequest(MCPJSONRPC::kToolsListID));
    } else if (m_stage == Stage::listing && id == MCPJSONRPC::kToolsListID) {
      m_stage = Stage::done;
    }
  }

  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  std::string m_pending;
  Stage m_stage = Stage::initializing;
};

/// How far each server started by hand is taken.
enum class HandUntil { firstAnswer, toolList };

/// Seconds from the first start until `count` servers (reference servers unless `words` say
/// otherwise) have each answered initialize (and tools/list, when asked), started by hand `width`
/// at a time (the next one as soon as one has answered); nothing when a server failed.
inline std::optional<double> handStarted(int count,
                                         int width,
                                         HandUntil until = HandUntil::toolList,
                                         const ServerWords& words = everythingWords()) {
  const auto start = std::chrono::steady_clock::now();
  const auto finished = [until](const std::unique_ptr<HandProbe>& server) {
    return until == HandUntil::toolList ? server->answeredAll() : server->answeredInitialize();
  };
  std::vector<std::unique_ptr<HandProbe>> running;
  std::vector<pid_t> ended; // reaped once the time is taken, however this ends
  const ScopeGuard reap([&ended] {
    for (const pid_t pid : ended) {
      ::waitpid(pid, nullptr, 0);
    }
  });
  int started = 0;
  int done = 0;
  while (done < count) {
    while (static_cast<int>(running.size()) < width && started < count) {
      running.push_back(std::make_unique<HandProbe>(words));
      ++started;
    }
    std::vector<pollfd> watched;
    for (const auto& server : running) {
      watched.push_back(pollfd{server->output(), POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), 60000) <= 0) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (watched[i].revents != 0) {
        running[i]->readAvailable();
      }
    }
    if (std::any_of(running.begin(), running.end(), [](const auto& server) { return server->failed(); })) {
      return std::nullopt;
    }
    for (auto& server : running) {
      if (finished(server)) {
        ended.push_back(server->killed());
      }
    }
    done += static_cast<int>(std::erase_if(running, finished));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace torvik::bench

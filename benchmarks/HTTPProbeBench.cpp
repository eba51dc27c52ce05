// What one HTTP probe costs beyond the server's own answer time: a streamable HTTP server in this
// process answers every request at once, so the time measured is the client's. The counters say
// whether a probe leaves a thread or a descriptor (a connection) behind.

#include "platform/MonotonicClock.h"
#include "probe/CurlHTTPClient.h"
#include "probe/HTTPProbe.h"
#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace torvik;

// A minimal streamable HTTP server: keep-alive, JSON answers, a session id, DELETE.
class InstantServer {
public:
  InstantServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 64);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~InstantServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listener);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/mcp"; }

private:
  void serve() {
    std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
    std::vector<std::string> buffers{""};
    while (!m_stop) {
      if (::poll(fds.data(), fds.size(), 50) <= 0) {
        continue;
      }
      for (std::size_t i = fds.size(); i-- > 0;) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
          continue;
        }
        if (i == 0) {
          const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
          if (client >= 0) {
            fds.push_back({client, POLLIN, 0});
            buffers.emplace_back();
          }
          continue;
        }
        char chunk[8192];
        const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
        if (got <= 0) {
          ::close(fds[i].fd);
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
          buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
        buffers[i].append(chunk, static_cast<std::size_t>(got));
        answerComplete(fds[i].fd, buffers[i]);
      }
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      ::close(fds[i].fd);
    }
  }

  static void answerComplete(int fd, std::string& buffer) {
    for (;;) {
      const auto headerEnd = buffer.find("\r\n\r\n");
      if (headerEnd == std::string::npos) {
        return;
      }
      std::size_t length = 0;
      const auto at = buffer.find("Content-Length: ");
      if (at != std::string::npos && at < headerEnd) {
        length = std::stoul(buffer.substr(at + 16));
      }
      if (buffer.size() < headerEnd + 4 + length) {
        return;
      }
      const std::string head = buffer.substr(0, headerEnd);
      const std::string body = buffer.substr(headerEnd + 4, length);
      buffer.erase(0, headerEnd + 4 + length);
      std::string status = "200 OK";
      std::string extra;
      std::string content;
      if (head.rfind("POST", 0) == 0) {
        if (body.find("\"initialize\"") != std::string::npos) {
          content = R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05","capabilities":{}}})";
          extra = "Mcp-Session-Id: bench\r\n";
        } else if (body.find("tools/list") != std::string::npos) {
          content = R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"a","description":"b"}]}})";
        } else {
          status = "202 Accepted";
        }
      }
      const std::string answer = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\n" + extra +
                                 "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
      (void)!::write(fd, answer.data(), answer.size());
    }
  }

  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

std::size_t countEntries(const char* folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++count;
  }
  return count;
}

struct Rig {
  CurlHTTPClient http;
  BootTimeClock clock;
  CloneLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ProcessSystemEnvironment system;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell};
  ProcessServices processes{launcher, table, live, resolver};
  HTTPProbe::Services services{http, clock, processes};
};

void probeLoopback(benchmark::State& state, TransportKind transport) {
  InstantServer server;
  Rig rig;
  ServerConfig config;
  config.name = "bench";
  config.transport = transport;
  config.url = server.url();
  // Warm up libcurl once, so the counters compare steady states.
  benchmark::DoNotOptimize(HTTPProbe::probe(config, true, rig.services));
  const std::size_t threads = countEntries("/proc/self/task");
  const std::size_t descriptors = countEntries("/proc/self/fd");
  for (auto _ : state) {
    const ProbeResult result = HTTPProbe::probe(config, true, rig.services);
    if (result.state != HealthState::healthy) {
      state.SkipWithError(result.failureReason.value_or("not healthy").c_str());
      break;
    }
  }
  state.counters["threadsLeft"] =
      static_cast<double>(countEntries("/proc/self/task")) - static_cast<double>(threads);
  // The server side closes its end once it reads the client's close; allow it a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  state.counters["descriptorsLeft"] =
      static_cast<double>(countEntries("/proc/self/fd")) - static_cast<double>(descriptors);
}

// initialize, notification, tools/list and DELETE over one probe's connections.
void BM_StreamableHTTPProbe(benchmark::State& state) {
  probeLoopback(state, TransportKind::http);
}
BENCHMARK(BM_StreamableHTTPProbe)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same server under an `sse` entry: the GET is refused first, then streamable HTTP.
void BM_SSEConfigFallingBack(benchmark::State& state) {
  probeLoopback(state, TransportKind::sse);
}
BENCHMARK(BM_SSEConfigFallingBack)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

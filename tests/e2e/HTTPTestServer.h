#pragma once

// Servers that the HTTP end-to-end tests start on loopback ports: the fixture server of
// tests/fixtures/http and the npm MCP servers. Each is stopped with its process group when the
// test ends.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace torvik::e2e {

/// A server process whose standard output and error are collected as it runs.
class ServerProcess {
public:
  ServerProcess(const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& extraEnvironment,
                const std::optional<std::string>& workingDirectory = std::nullopt);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  pid_t pid() const { return m_pid; }
  /// Everything written so far.
  std::string output() const;
  /// Waits until the output contains the text; false when it does not within the limit.
  bool waitForText(std::string_view text, std::chrono::milliseconds limit) const;

private:
  pid_t m_pid = -1;
  int m_output = -1;
  std::thread m_reader;
  mutable std::mutex m_mutex;
  std::string m_buffer;
};

/// A TCP port on 127.0.0.1 that was free a moment ago.
int freePort();
/// Waits until a connection to 127.0.0.1:port succeeds.
bool waitForPort(int port, std::chrono::milliseconds limit);

/// The port a server printed as "PORT <n>" on a line of its own, once it did; 0 when it did not
/// within the limit.
int announcedPort(const ServerProcess& process, std::chrono::milliseconds limit);
/// The lines of a server's output that are JSON objects (its log of requests), in order.
std::vector<std::string> jsonLines(const ServerProcess& process);

/// The fixture server listening on a port of its own; `port()` is valid once it started.
class FixtureServer {
public:
  explicit FixtureServer(const std::map<std::string, std::string>& environment = {},
                         const std::optional<std::string>& workingDirectory = std::nullopt);
  int port() const { return m_port; }
  std::string url(std::string_view path) const;
  /// The requests the server logged so far, one JSON text each.
  std::vector<std::string> requests() const;
  const ServerProcess& process() const { return m_process; }

private:
  ServerProcess m_process;
  int m_port = 0;
};

/// An MCP server of the official SDK over streamable HTTP that lets in only a client sending
/// "Authorization: Bearer <token>" and "X-Tenant: <tenant>" (401 otherwise). Under /quoting/ it
/// fails after the check with HTTP 500, quoting both headers. `requests()` logs the headers of
/// each request.
class BearerServer {
public:
  BearerServer(const std::string& token, const std::string& tenant);
  int port() const { return m_port; }
  std::string url(std::string_view path) const;
  /// {"method", "path", "authorization", "tenant"} of each request so far, one JSON text each.
  std::vector<std::string> requests() const { return jsonLines(m_process); }
  const ServerProcess& process() const { return m_process; }

private:
  ServerProcess m_process;
  int m_port = 0;
};

/// The npm MCP server of tests/e2e in one of its HTTP modes ("streamableHttp" or "sse").
class EverythingServer {
public:
  explicit EverythingServer(std::string_view mode);
  int port() const { return m_port; }
  const ServerProcess& process() const { return m_process; }

private:
  int m_port;
  ServerProcess m_process;
};

} // namespace torvik::e2e

#include "platform/MonotonicClock.h"
#include "probe/CurlHTTPClient.h"
#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"

namespace torvik::e2e {

/// The real services a probe runs with: libcurl, the boot-time clock and child processes.
struct ProbeRig {
  CurlHTTPClient http;
  BootTimeClock clock;
  CloneLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ProcessSystemEnvironment system;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell};
  ProcessServices processes{launcher, table, live, resolver};
};

} // namespace torvik::e2e

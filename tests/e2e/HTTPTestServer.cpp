/*
 * Runs server programs as child processes for the HTTP end-to-end tests and gathers what they
 * print. ServerProcess spawns a program, and a reader thread appends its output to a buffer
 * guarded by a mutex; announcedPort and jsonLines work on copies of that buffer. FixtureServer and
 * BearerServer start first and learn their port from the printed text, while EverythingServer
 * picks a port first, hands it over in PORT and waits for a connection.
 */
#include "HTTPTestServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace torvik::e2e {

namespace {

// Merges through a map, so a name in extra replaces the inherited one instead of appearing twice.
// Only the first equals sign splits an entry: A=b=c gives the name A and the value b=c.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) {
      all[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [name, value] : extra) {
    all[name] = value;
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : all) {
    out.push_back(name + "=" + value);
  }
  return out;
}

// The pointers lead into the strings of texts, so that vector must stay alive and unchanged until
// the spawn call is done. The closing null marks the end of the list for exec.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) {
    out.push_back(text.data());
  }
  out.push_back(nullptr);
  return out;
}

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& extraEnvironment,
                             const std::optional<std::string>& workingDirectory) {
  int pipes[2];
  // O_CLOEXEC keeps both ends out of other children of this process; a stray copy of the write end
  // would keep the reader from seeing end of file. The dup2 copies made below don't carry the
  // flag.
  if (::pipe2(pipes, O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipes[1], 2);
  if (workingDirectory) {
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory->c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Group 0 means a new group whose id is the child's pid, which lets the destructor reach the
  // server's own children through -m_pid.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environmentWith(extraEnvironment);
  auto argPointers = pointers(args);
  auto envPointers = pointers(env);
  if (::posix_spawnp(&m_pid, args.front().c_str(), &actions, &attributes, argPointers.data(),
                     envPointers.data()) != 0) {
    m_pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipes[1]);
  m_output = pipes[0];
  // With the parent's write end closed, read returns 0 once the last process holding the pipe has
  // gone, and that ends this thread. The lock is held only to append, so output() doesn't wait for
  // a read.
  m_reader = std::thread([this] {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(m_output, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        return;
      }
      std::lock_guard lock(m_mutex);
      m_buffer.append(buffer, static_cast<std::size_t>(got));
    }
  });
}

ServerProcess::~ServerProcess() {
  // SIGTERM gives the server up to 100 waits of 20 ms, about 2 seconds, to end by itself. SIGKILL
  // then goes to the whole group even when the leader has been reaped, for children it left
  // behind.
  if (m_pid > 0) {
    ::kill(-m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
      ::usleep(20000);
    }
    ::kill(-m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
  }
  // Joined before the descriptor is closed, because the thread reads from it.
  if (m_reader.joinable()) {
    m_reader.join();
  }
  if (m_output >= 0) {
    ::close(m_output);
  }
}

std::string ServerProcess::output() const {
  std::lock_guard lock(m_mutex);
  return m_buffer;
}

bool ServerProcess::waitForText(std::string_view text, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (output().find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look catches text that came during the final sleep and lets a zero limit still check
  // once.
  return output().find(text) != std::string::npos;
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which makes bind choose one; getsockname then reads the choice back.
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool waitForPort(int port, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int announcedPort(const ServerProcess& process, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    const std::string out = process.output();
    const auto at = out.find("PORT ");
    // The line break must be there too: a read can end inside the number, and PORT 43 would pass
    // for a port while 43121 was on its way. Skipping the 5 characters of the prefix leaves atoi
    // at the digits.
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      return std::atoi(out.c_str() + at + 5);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

std::vector<std::string> jsonLines(const ServerProcess& process) {
  std::vector<std::string> lines;
  const std::string out = process.output();
  std::size_t start = 0;
  while (start < out.size()) {
    auto end = out.find('\n', start);
    if (end == std::string::npos) {
      end = out.size();
    }
    const std::string line = out.substr(start, end - start);
    if (!line.empty() && line.front() == '{') {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// Generous: an interpreter starts slowly on a loaded machine.
constexpr std::chrono::seconds kServerStart{60};

// Members are built in the order the class declares them: m_process first, then m_port, which
// needs the running process.
FixtureServer::FixtureServer(const std::map<std::string, std::string>& environment,
                             const std::optional<std::string>& workingDirectory)
    : m_process({"python3", std::string(TORVIK_FIXTURES_DIR) + "/http/mcp_fixture_server.py"},
                environment,
                workingDirectory),
      m_port(announcedPort(m_process, kServerStart)) {}

std::string FixtureServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<std::string> FixtureServer::requests() const {
  return jsonLines(m_process);
}

BearerServer::BearerServer(const std::string& token, const std::string& tenant)
    : m_process({"node", std::string(TORVIK_E2E_NODE_MODULES) + "/../servers/bearer-server.mjs"},
                {{"TOKEN", token}, {"TENANT", tenant}}),
      m_port(announcedPort(m_process, kServerStart)) {}

std::string BearerServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

// Here the class declares m_port before m_process, because the port has to be known when the
// child's environment is made. The constructor returns once a connection succeeds or 60 seconds
// have passed.
EverythingServer::EverythingServer(std::string_view mode)
    : m_port(freePort()), m_process({"node",
                                     std::string(TORVIK_E2E_NODE_MODULES) +
                                         "/@modelcontextprotocol/server-everything/dist/index.js",
                                     std::string(mode)},
                                    {{"PORT", std::to_string(m_port)}}) {
  waitForPort(m_port, std::chrono::seconds(60));
}

} // namespace torvik::e2e

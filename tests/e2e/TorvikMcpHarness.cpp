/*
 * Runs child processes for end-to-end tests with their standard streams on pipes, and checks what
 * they print and how they exit. Writing, reading and waiting share one poll step that moves output
 * into two buffers, so a child does not stall on a full pipe meanwhile. The child's status is
 * reaped once and remembered, and destruction kills a child not yet seen to end. Finding
 * descendants left running relies on this process having been made a subreaper first.
 */
#include "TorvikMcpHarness.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace torvik::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// A negative timeout would make poll wait without limit, so a past deadline becomes 0.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// A command name may itself hold parentheses, so parsing starts after the last closing one: 42 (a)
// b) S 7 gives state S and parent 7. A process already gone gives no parent.
std::optional<pid_t> parentOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string text;
  std::getline(in, text);
  const auto close = text.rfind(')');
  if (close == std::string::npos) {
    return std::nullopt;
  }
  char state = 0;
  long parent = 0;
  if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2) {
    return std::nullopt;
  }
  return static_cast<pid_t>(parent);
}

// Finds direct children only, zombies included; a deeper descendant appears once its parent has
// died and it is handed to this subreaper.
std::vector<pid_t> children() {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) {
    return found;
  }
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && parentOf(entry->d_name) == self) {
      found.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
    }
  }
  ::closedir(proc);
  return found;
}

} // namespace

std::filesystem::path torvikMcp() {
  return TORVIK_MCP_PATH;
}

std::filesystem::path nodeModules() {
  return TORVIK_E2E_NODE_MODULES;
}

std::filesystem::path clientScript(std::string_view name) {
  return std::filesystem::path(TORVIK_SOURCE_DIR) / "tests/e2e/clients" / std::string(name);
}

std::string node() {
  return "node";
}

TestProcess::TestProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment) {
  int input[2];
  int output[2];
  int errors[2];
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (const auto& [key, value] : environment) {
    envText.push_back(key + "=" + value);
  }
  // The pointers are taken only after envText is complete, since growing it could move the strings
  // they point to.
  std::vector<char*> env;
  for (auto& e : envText) {
    env.push_back(e.data());
  }
  env.push_back(nullptr);
  // posix_spawnp returns its error number instead of setting errno, and looks a bare name such as
  // node up in PATH.
  const int result = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  ::close(errors[1]);
  // Had the parent kept the child's write ends open, reading would never reach end of file.
  m_input = input[1];
  m_output = output[0];
  m_errors = errors[0];
  if (result != 0) {
    m_pid = -1;
    ADD_FAILURE() << "could not start " << argv[0] << ": " << std::strerror(result);
  }
  ::fcntl(m_input, F_SETFL, O_NONBLOCK);
  ::fcntl(m_output, F_SETFL, O_NONBLOCK);
  ::fcntl(m_errors, F_SETFL, O_NONBLOCK);
}

TestProcess::~TestProcess() {
  // A reaped child's pid may already belong to another process, so it must not be killed.
  if (m_pid > 0 && !m_ended) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  for (int fd : {m_input, m_output, m_errors}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

// False may come after part of the bytes went through. The limit is checked only when a write
// makes no progress.
bool TestProcess::write(std::string_view bytes, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!bytes.empty()) {
    const ssize_t written = ::write(m_input, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    }
    // Keep draining the child's output, so that a child blocked on writing can read again.
    pollfd wanted{m_input, POLLOUT, 0};
    ::poll(&wanted, 1, 10);
    pump(Clock::now(), true, true);
    if (Clock::now() > deadline) {
      return false;
    }
  }
  return true;
}

void TestProcess::closeInput() {
  if (m_input >= 0) {
    ::close(m_input);
    m_input = -1;
  }
}

void TestProcess::closeAll() {
  for (int* fd : {&m_input, &m_output, &m_errors}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
}

// End of file comes only when the last holder of the write end closes it, including processes that
// inherited it from the child.
bool TestProcess::errorsEnd(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (m_errors >= 0 && Clock::now() < deadline) {
    pump(deadline, true, true);
  }
  return m_errors < 0;
}

// True says only that poll reported something, and false covers a timeout, a poll error or no open
// stream, so callers loop on the descriptors and their own deadline.
bool TestProcess::pump(Clock::time_point deadline, bool wantOutput, bool wantErrors) {
  pollfd fds[2];
  int count = 0;
  if (wantOutput && m_output >= 0) {
    fds[count++] = {m_output, POLLIN, 0};
  }
  if (wantErrors && m_errors >= 0) {
    fds[count++] = {m_errors, POLLIN, 0};
  }
  if (count == 0) {
    return false;
  }
  if (::poll(fds, static_cast<nfds_t>(count), remainingMs(deadline)) <= 0) {
    return false;
  }
  char buffer[65536];
  for (int i = 0; i < count; ++i) {
    // A hang-up sets revents too; read then returns 0, which marks the stream as ended.
    if (fds[i].revents == 0) {
      continue;
    }
    int& fd = fds[i].fd == m_output ? m_output : m_errors;
    std::string& sink = fds[i].fd == m_output ? m_outputBuffer : m_errorBuffer;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      sink.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      ::close(fd);
      fd = -1;
    }
  }
  return true;
}

// With ab, a newline and cd buffered, this returns ab and keeps cd, which without a newline is
// left for readRest.
std::optional<std::string> TestProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto end = m_outputBuffer.find('\n');
    if (end != std::string::npos) {
      std::string line = m_outputBuffer.substr(0, end);
      m_outputBuffer.erase(0, end + 1);
      return line;
    }
    if (m_output < 0 || Clock::now() >= deadline) {
      return std::nullopt;
    }
    pump(deadline, true, true);
  }
}

std::string TestProcess::readRest(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (m_output >= 0 && Clock::now() < deadline) {
    pump(deadline, true, true);
  }
  std::string rest;
  rest.swap(m_outputBuffer);
  return rest;
}

// The first pump takes what is there even with a zero limit. The || true lets the loop go on after
// a pump that read nothing, until the stream ends or time runs out. The buffer is copied, so later
// calls repeat earlier text.
std::string TestProcess::errors(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  do {
    pump(Clock::now(), true, true);
  } while (m_errors >= 0 && Clock::now() < deadline && (pump(deadline, false, true) || true));
  return m_errorBuffer;
}

std::optional<Ended> TestProcess::wait(std::chrono::milliseconds limit) {
  // waitpid reports a child's end just once, so later calls need the stored result.
  if (m_ended) {
    return m_ended;
  }
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      Ended ended;
      if (WIFEXITED(status)) {
        ended.exitCode = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        ended.signal = WTERMSIG(status);
      }
      m_ended = ended;
      return m_ended;
    }
    if (Clock::now() >= deadline) {
      return std::nullopt;
    }
    // Keep its pipes drained while waiting.
    pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(10)), true, true);
    // With both streams closed pump returns at once, and this pause keeps the loop from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TestProcess::signal(int number) const {
  ::kill(m_pid, number);
}

// Starts from the test's own environment; a value adds or replaces a variable and nullopt removes
// it. Only the first equals sign splits an entry, so A=b=c gives A the value b=c.
std::map<std::string, std::string>
environmentWith(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) {
      environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
  }
  for (const auto& [key, value] : changes) {
    if (value) {
      environment[key] = *value;
    } else {
      environment.erase(key);
    }
  }
  return environment;
}

std::string expectAnswer(const std::string& executable,
                         const CommandLineAnswer& answer,
                         const std::map<std::string, std::string>& environment) {
  using namespace std::chrono_literals;
  std::vector<std::string> argv{executable};
  argv.insert(argv.end(), answer.arguments.begin(), answer.arguments.end());
  TestProcess process(argv, environment);
  const auto ended = process.wait(30s);
  EXPECT_TRUE(ended) << executable << " started instead of answering";
  if (!ended) {
    return {};
  }
  EXPECT_EQ(ended->exitCode, answer.status);
  const std::string output = process.readRest(5s);
  const std::string errors = process.errors(5s);
  // Any text starts with an empty one, so the prefix check alone would accept output where none is
  // expected; comparing emptiness rejects it.
  EXPECT_TRUE(output.starts_with(answer.output)) << output;
  EXPECT_EQ(output.empty(), answer.output.empty()) << output;
  EXPECT_TRUE(errors.starts_with(answer.errorOutput)) << errors;
  EXPECT_EQ(errors.empty(), answer.errorOutput.empty()) << errors;
  return output;
}

// Must be called before descendants are orphaned, or they go to another reaper and
// leftoverDescendants misses them.
void becomeSubreaper() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// At the limit the remaining children are killed and their pids returned. Any child is reaped
// here, so a TestProcess whose status is still wanted must be waited for first.
std::vector<pid_t> leftoverDescendants(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    auto left = children();
    if (left.empty()) {
      return left;
    }
    if (Clock::now() >= deadline) {
      for (pid_t pid : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      return left;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The limit covers reading the output; the exit then gets 5 seconds more. After a failed run the
// output is returned all the same.
std::string runClient(std::string_view script,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      std::chrono::milliseconds limit) {
  std::vector<std::string> argv{node(), clientScript(script).string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  TestProcess client(argv, environment);
  client.closeInput();
  std::string output = client.readRest(limit);
  const auto ended = client.wait(std::chrono::seconds(5));
  EXPECT_TRUE(ended && ended->exitCode == 0) << script << " failed:\n"
                                             << client.errors(std::chrono::seconds(1));
  return output;
}

} // namespace torvik::e2e

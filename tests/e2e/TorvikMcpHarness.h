#pragma once

// Shared by the end-to-end tests of torvik-mcp and its filter proxy: a child process driven
// through pipes, an executable's answer to its command line, the paths of the built helper and of the npm
// peers, and a check that a test leaves no process behind.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace torvik::e2e {

/// The built torvik-mcp executable.
std::filesystem::path torvikMcp();
/// The npm packages of tests/e2e.
std::filesystem::path nodeModules();
/// The JavaScript clients of these tests.
std::filesystem::path clientScript(std::string_view name);
/// The node executable, from PATH.
std::string node();

/// How a process ended.
struct Ended {
  std::optional<int> exitCode; ///< set when it exited normally
  int signal = 0;              ///< the signal that ended it, else 0
};

/// A child process with its standard input, output and error on pipes. Destroying it kills it
/// if it still runs and reaps it.
class TestProcess {
public:
  TestProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  pid_t pid() const { return m_pid; }
  /// Writes all bytes to the child's standard input (the test's side never blocks forever: the
  /// write gives up after the time limit).
  bool write(std::string_view bytes, std::chrono::milliseconds limit = std::chrono::seconds(10));
  void closeInput();
  /// Closes this side of all three pipes, as an agent that ends does.
  void closeAll();
  /// True once standard error has reached its end (no process holds it any more) within the limit;
  /// what came before is kept for errors().
  bool errorsEnd(std::chrono::milliseconds limit);
  /// The next line of standard output without its line feed, or nothing when none arrives in time.
  std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
  /// Everything left on standard output until it ends or the time passes.
  std::string readRest(std::chrono::milliseconds limit = std::chrono::seconds(10));
  /// Standard error collected so far (and until it ends, up to the time limit).
  std::string errors(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
  /// Waits for the child to end; nothing when it still runs after the limit.
  std::optional<Ended> wait(std::chrono::milliseconds limit);
  void signal(int signal) const;

private:
  bool pump(std::chrono::steady_clock::time_point deadline, bool wantOutput, bool wantErrors);

  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  int m_errors = -1;
  std::string m_outputBuffer;
  std::string m_errorBuffer;
  std::optional<Ended> m_ended;
};

/// The test process's environment with some variables set or removed (an empty optional removes).
std::map<std::string, std::string>
environmentWith(const std::map<std::string, std::optional<std::string>>& changes);

/// What an executable answers, and how it ends, for a command line it handles before it starts
/// anything (help, version, a refused option).
struct CommandLineAnswer {
  std::vector<std::string> arguments;
  int status;
  std::string output;      ///< the start of standard output
  std::string errorOutput; ///< the start of standard error
};

/// Runs `executable` with the answer's arguments and checks that it ends within 30 s with that
/// status, each output starting as the answer's does and empty exactly when it is; returns the
/// standard output.
std::string expectAnswer(const std::string& executable,
                         const CommandLineAnswer& answer,
                         const std::map<std::string, std::string>& environment);

/// Makes this process the reaper of its orphaned descendants, so that a test can see every
/// process it started, however deep, and check that none is left.
void becomeSubreaper();
/// Waits up to the limit for every descendant to end and reaps them; the pids of those still
/// running after it (which are then killed) — empty when nothing was left behind.
std::vector<pid_t> leftoverDescendants(std::chrono::milliseconds limit);

/// Runs a JavaScript client to its end and returns its standard output; fails the test on a
/// non-zero exit.
std::string runClient(std::string_view script,
                      const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace torvik::e2e

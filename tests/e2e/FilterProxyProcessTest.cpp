// torvik-mcp filter as a process: arguments, relaying, refusals, and every way it can end.
#include "TorvikMcpHarness.h"
#include "process/ProcProcessTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::filter_proxy_process_test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets its own temporary home and hide file path, starts the filter through proxy(), and
// is checked in TearDown for processes that outlived it.
class FilterProxyProcess : public ::testing::Test {
protected:
  void SetUp() override {
    // This has to come before any process starts: an orphan is then handed to the test process
    // instead of init, so leftoverDescendants can still find it.
    e2e::becomeSubreaper();
    // Only the path is set here. Until a test calls hide(), the filter is given the path of a file
    // that does not exist.
    hideFile = home.path() / "hide.json";
  }
  void TearDown() override {
    // Runs after the test body's local processes are destroyed, so whatever is still found
    // outlived its owner.
    EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
  }

  // The proxy in front of a command.
  std::unique_ptr<e2e::TestProcess>
  proxy(const std::vector<std::string>& command,
        std::map<std::string, std::optional<std::string>> environment = {}) {
    // Everything after "--" belongs to the server's command line, so an argument there that looks
    // like an option is not taken as one of the filter's.
    std::vector<std::string> argv{e2e::torvikMcp().string(), "filter", "--hide-file", hideFile.string(),
                                  "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    // emplace keeps an existing key, so a HOME given by the test wins. Otherwise the child sees
    // the temporary home and not that of the user running the tests.
    environment.emplace("HOME", home.path().string());
    return std::make_unique<e2e::TestProcess>(argv, e2e::environmentWith(environment));
  }

  static std::string server(const char* name) {
    return test::fixturePath(std::string("helper/servers/") + name).string();
  }

  // Writes to hide.json in the temporary home whatever hideFile holds, so a test that points
  // hideFile elsewhere gets no file from this.
  void hide(const std::string& text) { home.write("hide.json", text); }

  test::TempHome home;
  std::filesystem::path hideFile;
};

TEST_F(FilterProxyProcess, RefusesArgumentsThatAreNotAWrappedCommandLine) {
  // Each case breaks one rule: no options at all, no "--", the path joined with "=", an empty
  // path, an empty command.
  const std::vector<std::vector<std::string>> cases = {{"filter"},
                                                       {"filter", "--hide-file", "x.json", "cat"},
                                                       {"filter", "--hide-file=x.json", "--", "cat"},
                                                       {"filter", "--hide-file", "", "--", "cat"},
                                                       {"filter", "--hide-file", "x.json", "--", ""}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    std::vector<std::string> argv{e2e::torvikMcp().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Started directly, since proxy() would put a well-formed command line in front of the
    // arguments under test.
    e2e::TestProcess process(argv, e2e::environmentWith({}));
    const auto ended = process.wait(5s);
    ASSERT_TRUE(ended);
    // 64 is EX_USAGE, the status sysexits.h gives to a wrong command line.
    EXPECT_EQ(ended->exitCode, 64);
    EXPECT_EQ(process.errors(1s),
              "torvik-mcp filter: usage: torvik-mcp filter --hide-file <path> -- <command> [arguments]\n");
    // Standard output carries the protocol, so a message for people must not appear there.
    EXPECT_EQ(process.readRest(1s), "");
  }
}

TEST_F(FilterProxyProcess, ReportsACommandThatCannotBeFoundOrStarted) {
  // The first bytes are those of an ELF file and the rest is not, so the file passes the checks
  // and only the start itself fails. The literal is split because E is a hex digit and would
  // otherwise become part of the \x7f escape.
  home.write("not-a-program", "\x7f"
                              "ELF garbage");
  std::filesystem::permissions(home.path() / "not-a-program", std::filesystem::perms::owner_all);
  home.write("bin/no-exec-bit", "#!/bin/sh\nexit 0\n");
  struct Case {
    std::string command;
    std::map<std::string, std::optional<std::string>> environment;
    int status;
    std::string message;
  };
  const std::string bin = (home.path() / "bin").string();
  // 127 stands for a command that is not found or fails to start, 126 for one that is found but
  // cannot be run. An empty PATH finds nothing, not even cat: there is no fallback to the system's
  // usual folders.
  const Case cases[] = {
      {"torvik-no-such-server", {}, 127, "could not find torvik-no-such-server"},
      {"./cat", {}, 127, "could not find ./cat"},
      {"cat", {{"PATH", ""}}, 127, "could not find cat"},
      // As shells do: there, but not to be run.
      {bin + "/no-exec-bit", {}, 126, bin + "/no-exec-bit is not executable"},
      {"no-exec-bit", {{"PATH", bin}}, 126, bin + "/no-exec-bit is not executable"},
      {bin, {}, 126, bin + " is a folder, not a program"},
      {(home.path() / "not-a-program").string(),
       {},
       127,
       "could not start " + (home.path() / "not-a-program").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto process = proxy({c.command}, c.environment);
    const auto ended = process->wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, c.status);
    // The whole of standard error is compared, so a second message, such as the one about the
    // missing hide file, would fail the case.
    EXPECT_EQ(process->errors(1s), "torvik-mcp filter: " + c.message + "\n");
    EXPECT_EQ(process->readRest(1s), "");
  }

  // A program in the folder the agent starts the filter from is never run, also where PATH holds
  // "." or a relative folder.
  const auto here = home.write("here/torvik-server-here", "#!/bin/sh\nexit 0\n");
  // With the execute bit set, only the place where the program lies can be the reason it is not
  // run.
  std::filesystem::permissions(here, std::filesystem::perms::owner_all);
  const auto previous = std::filesystem::current_path();
  // From <home>/here, the entry "../here" leads back to the same folder, so all three values would
  // find the program if relative entries were followed.
  for (const char* path : {".", "/nonexistent:.", "../here"}) {
    SCOPED_TRACE(path);
    // The child inherits the working directory, which belongs to the whole test process. It is put
    // back right after the start, before a failing assertion could leave the test and strand later
    // ones in a deleted folder.
    std::filesystem::current_path(here.parent_path());
    auto process = proxy({"torvik-server-here"}, {{"PATH", path}});
    std::filesystem::current_path(previous);
    const auto ended = process->wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 127);
    EXPECT_EQ(process->errors(1s), "torvik-mcp filter: could not find torvik-server-here\n");
  }
}

// The command and the hide file's path are words of the agent's config: an OSC 52 clipboard write,
// a screen-clearing CSI and a right-to-left override in them reach the agent's terminal and log as
// marks, never as what they would do.
TEST_F(FilterProxyProcess, ItsMessagesShowTheCommandAndThePathWithoutActingOnThem) {
  // The literal is split after \x07 because b is a hex digit and would be read as part of the
  // escape.
  const std::string odd = "a\x1b]52;c;aGk=\x07"
                          "b\x1b[2Jc\u202Ed";
  // ESC, BEL and the second ESC each become one U+FFFD. What followed them stays as plain text,
  // since without its ESC it does nothing.
  const std::string shown = "a\uFFFD]52;c;aGk=\uFFFDb\uFFFD[2Jcd";
  auto missing = proxy({"torvik-" + odd});
  ASSERT_TRUE(missing->wait(5s));
  EXPECT_EQ(missing->errors(1s), "torvik-mcp filter: could not find torvik-" + shown + "\n");

  // proxy() reads hideFile when it is called, so the odd path must be set first. No file is
  // written there, which is what brings up the message that shows the path.
  hideFile = home.path() / ("hide-" + odd + ".json");
  auto unhidden = proxy({"cat"});
  unhidden->closeInput();
  ASSERT_TRUE(unhidden->wait(5s));
  EXPECT_EQ(unhidden->errors(1s), "torvik-mcp filter: there is no hide file at " + home.path().string() +
                                      "/hide-" + shown + ".json: no tool is hidden\n");
}

TEST_F(FilterProxyProcess, PassesEveryLineByteForByteWhileNothingIsHidden) {
  // The first line would be refused if echo were hidden. The second would lose its spacing and
  // turn 2.50 into 2.5 if it were parsed and written again. The last is far larger than a pipe's
  // buffer, so it can only arrive in pieces.
  const std::string lines[] = {
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"echo"}})",
      R"({ "id" : 2.50 , "result" : { "tools" : [ { "name" : "echo" } ] } })",
      "not json at all",
      "",
      "invalid \xFF\xFE utf-8",
      "carriage return\r",
      std::string(3 * 1024 * 1024, 'y'),
  };
  // The empty text stands for no hide file at all and has to come first: both rounds share one
  // home, and the second leaves its file there.
  for (const char* hideText : {"", "{\"hide\":[]}"}) {
    SCOPED_TRACE(hideText);
    if (*hideText != '\0') {
      hide(hideText);
    }
    auto process = proxy({"cat"});
    for (const auto& line : lines) {
      ASSERT_TRUE(process->write(line + "\n"));
      EXPECT_EQ(process->readLine(), line);
    }
    // cat returns these bytes as they are, so the line feed expected at the end is added by the
    // proxy.
    process->write("last line without a line feed");
    process->closeInput();
    EXPECT_EQ(process->readRest(), "last line without a line feed\n");
    const auto ended = process->wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 0) << "cat ends at the end of its input, with 0";
    // A missing hide file is said once, on standard error: a wrong path would otherwise hide nothing
    // unnoticed.
    EXPECT_EQ(process->errors(1s), *hideText != '\0' ? ""
                                                     : "torvik-mcp filter: there is no hide file at " +
                                                           hideFile.string() + ": no tool is hidden\n");
  }
}

TEST_F(FilterProxyProcess, RefusesHiddenCallsAndFiltersToolListsFromTheNextLineOn) {
  // cat sends back what reaches it, so a refused call is seen exactly once, as the refusal.
  auto process = proxy({"cat"});
  const std::string call = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo"}})";
  const std::string list = R"({"jsonrpc":"2.0","id":8,"result":{"tools":[{"name":"echo"},{"name":"add"}]}})";
  const std::string escapedList =
      R"({"jsonrpc":"2.0","id":9,"result":{"tool\u0073":[{"name":"echo"},{"name":"add"}]}})";
  process->write(call + "\n");
  EXPECT_EQ(process->readLine(), call) << "nothing hidden yet";

  // The proxy is already running, so the file has to be noticed without a restart, even though it
  // was missing at the start.
  hide(R"({"hide":["echo"]})");
  process->write(call + "\n" + list + "\n" + escapedList + "\n");
  EXPECT_EQ(
      process->readLine(),
      R"({"error":{"code":-32602,"message":"The tool echo is turned off in torvik."},"id":7,"jsonrpc":"2.0"})");
  // A list that loses a tool is written anew, with its keys in alphabetical order: id now comes
  // before jsonrpc. A list that loses nothing keeps its own bytes, as the last step of this test
  // shows.
  EXPECT_EQ(process->readLine(), R"({"id":8,"jsonrpc":"2.0","result":{"tools":[{"name":"add"}]}})");
  EXPECT_EQ(process->readLine(), R"({"id":9,"jsonrpc":"2.0","result":{"tools":[{"name":"add"}]}})");
  // A message without an id is a notification and may not be answered. The ping behind it proves
  // the drop: an echo or a refusal of the first line would be read before it.
  process->write(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"echo"}})"
                 "\n"
                 R"({"id":10,"method":"ping"})"
                 "\n");
  EXPECT_EQ(process->readLine(), R"({"id":10,"method":"ping"})") << "a hidden call without id is dropped";

  hide("not json");
  process->write(call + "\n");
  EXPECT_EQ(
      process->readLine(),
      R"({"error":{"code":-32602,"message":"The tool echo is turned off in torvik."},"id":7,"jsonrpc":"2.0"})")
      << "a malformed hide file keeps the last good list";
  std::filesystem::remove(hideFile);
  process->write(list + "\n");
  EXPECT_EQ(process->readLine(), R"({"id":8,"jsonrpc":"2.0","result":{"tools":[{"name":"add"}]}})")
      << "a removed hide file keeps the last good list";
  // Only a readable file that hides nothing brings the tool back, unlike the broken and the
  // removed file before it.
  hide(R"({"hide":[]})");
  process->write(list + "\n");
  EXPECT_EQ(process->readLine(), list);
  process->closeInput();
  EXPECT_EQ(process->wait(5s)->exitCode, 0);
}

TEST_F(FilterProxyProcess, RefusalsNeverCutIntoServerLines) {
  hide(R"({"hide":["echo"]})");
  // The proxy's refusals and the server's long lines share one output. A server line holds over
  // 100 KiB, more than a pipe usually takes at once, so a refusal has many chances to land inside
  // one.
  auto process = proxy({e2e::node(), server("flood.mjs")});
  const std::string call = R"({"id":1,"method":"tools/call","params":{"name":"echo"}})";
  const std::string other = R"({"id":2,"method":"tools/list"})";
  std::string input;
  for (int i = 0; i < 40; ++i) {
    // Of each pair the first line is refused by the proxy and the second reaches the server, so
    // both sides write during the same stretch.
    input += call + "\n" + other + "\n";
  }
  ASSERT_TRUE(process->write(input));
  int refusals = 0;
  int serverLines = 0;
  // The two kinds may come in any mix, so the loop counts them apart and goes on until it has seen
  // at least 240 lines in all.
  while (refusals < 40 || serverLines < 200) {
    const auto line = process->readLine();
    ASSERT_TRUE(line) << refusals << " refusals, " << serverLines << " server lines";
    const json message = json::parse(*line); // a cut line would not parse
    if (message.contains("error")) {
      ++refusals;
    } else {
      // A line that lost bytes inside its padding would still parse, so the length is checked too.
      EXPECT_EQ(message["params"]["pad"].get_ref<const std::string&>().size(), 100u * 1024);
      ++serverLines;
    }
  }
  process->closeInput();
  EXPECT_TRUE(process->wait(10s));
}

TEST_F(FilterProxyProcess, EndsWithTheChildsStatusAfterItsLastLine) {
  struct Case {
    const char* script;
    std::string lastOutput;
    int status;
  };
  // A status of the child's own is passed on, here 3. A child killed by a signal has none, and the
  // proxy then reports 1.
  const Case cases[] = {
      {"exits-after-a-line.sh", "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n", 3},
      {"killed-after-a-line.sh", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto process = proxy({"sh", server(c.script)});
    process->write("{\"id\":1,\"method\":\"ping\"}\n"); // the input stays open: the child's end decides
    const auto started = Clock::now();
    EXPECT_EQ(process->readRest(5s), c.lastOutput);
    const auto ended = process->wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, c.status);
    // The 3 s a child is given after its input ends must not be spent on one that has already
    // ended.
    EXPECT_LT(Clock::now() - started, 3s);
  }
}

TEST_F(FilterProxyProcess, StopsAChildThatIgnoresTheEndOfItsInput) {
  struct Case {
    const char* script;
    int status;
    std::chrono::milliseconds atLeast;
  };
  // The second bound is 3 s plus 1.5 s, less 100 ms of slack for timers.
  const Case cases[] = {
      {"exits-on-sigterm.sh", 5, 3000ms}, // stopped with SIGTERM after 3 s; its own status
      {"ignores-the-end.sh", 1, 4400ms},  // SIGTERM ignored: SIGKILL 1.5 s later, status 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto process = proxy({"sh", server(c.script)});
    // Waiting for this line keeps the script's start-up out of the measured time.
    ASSERT_EQ(process->readLine(), "ready");
    const auto started = Clock::now();
    process->closeInput();
    const auto ended = process->wait(30s);
    const auto took = Clock::now() - started;
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, c.status);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.atLeast + 5000ms) << "no wait beyond the proxy's own";
  }
}

TEST_F(FilterProxyProcess, ASignalStopsTheChildsGroupAndSetsTheStatus) {
  struct Case {
    int signal;
    int status;
  };
  // The status is 128 plus the signal's number, as in shells: 15 gives 143, 2 gives 130 and 1
  // gives 129. It is an exit code, so the proxy ends by itself after stopping the group and does
  // not die of the signal.
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.signal);
    // Without a hide file the proxy would say so on standard error, which is expected to be empty
    // below.
    hide(R"({"hide":[]})");
    // The child leaves a grandchild in its group; both must go.
    auto process = proxy({"sh", "-c", "sleep 60 & cat"});
    // The line coming back proves that the shell has reached cat, and so has already started the
    // sleep behind it.
    process->write("{\"id\":1}\n");
    ASSERT_EQ(process->readLine(), "{\"id\":1}");
    process->signal(c.signal);
    const auto ended = process->wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, c.status);
    EXPECT_EQ(process->errors(1s), "");
    // The sleep lasts 60 s, so it can only be gone by now if it was stopped.
    EXPECT_TRUE(e2e::leftoverDescendants(3s).empty()) << "the server's group was stopped";
  }
}

// Killed outright, the proxy runs no code of its own: the kernel ends its server with it.
TEST_F(FilterProxyProcess, AProxyKilledOutrightTakesItsServerWithIt) {
  hide(R"({"hide":[]})");
  // Ignored signals stay ignored across exec, so the sleep outlives SIGTERM, SIGHUP and SIGINT.
  // "ready" comes after the trap, so the kill cannot arrive before it is set.
  auto process = proxy({"sh", "-c", "trap '' TERM HUP INT; echo ready; exec sleep 600"});
  ASSERT_EQ(process->readLine(), "ready");
  process->signal(SIGKILL);
  const auto ended = process->wait(5s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->signal, SIGKILL);
  EXPECT_TRUE(e2e::leftoverDescendants(10s).empty()) << "the server outlived its proxy";
}

// However the filter ends, nothing its server started stays: not a grandchild, not a daemon in a
// session of its own, not one that also cleared its environment (each ignores SIGTERM and holds the
// agent's standard error, which an agent may wait to see end).
TEST_F(FilterProxyProcess, EveryEndingEndsTheServersWholeTree) {
  enum class Ending { inputClosed, agentGone, terminated, killed };
  struct EndingCase {
    const char* name;
    Ending ending;
    // Empty when the filter dies of a signal and so has no exit code.
    std::optional<int> status;
    int signal;
  };
  const EndingCase endings[] = {
      {"the agent closes the input", Ending::inputClosed, 0, 0},
      {"the agent goes away", Ending::agentGone, 0, 0},
      {"SIGTERM", Ending::terminated, 143, 0},
      {"the filter killed outright", Ending::killed, std::nullopt, SIGKILL},
  };
  hide(R"({"hide":[]})");
  // A pid can be given to a new process, so what the server left is identified by its pid together
  // with its start time.
  const ProcProcessTable table;
  int run = 0;
  for (const char* kind : {"grandchild", "daemon", "clean-daemon"}) {
    for (const auto& c : endings) {
      SCOPED_TRACE(std::string(kind) + ", " + c.name);
      // Each of the 12 runs, three kinds by four endings, has its own folder, so no run reads a
      // pid written by an earlier one.
      const auto folder = home.path() / ("run" + std::to_string(++run));
      std::filesystem::create_directories(folder);
      auto process = proxy({"sh", server("leaves-a-tree.sh"), kind, folder.string()});
      ASSERT_EQ(process->readLine(), "ready");
      pid_t pid = 0;
      // Read only after "ready". A failed read leaves 0 in pid.
      std::ifstream(folder / "left") >> pid;
      const auto started = table.startTime(pid);
      ASSERT_TRUE(started) << "what the server left is running";
      const TreeMember left{pid, *started};

      switch (c.ending) {
      case Ending::inputClosed:
        process->closeInput();
        break;
      case Ending::agentGone:
        process->closeAll();
        break;
      case Ending::terminated:
        process->signal(SIGTERM);
        break;
      case Ending::killed:
        process->signal(SIGKILL);
        break;
      }
      const auto ended = process->wait(30s);
      ASSERT_TRUE(ended);
      EXPECT_EQ(ended->exitCode, c.status);
      EXPECT_EQ(ended->signal, c.signal);
      EXPECT_TRUE(test::waitUntil([&] { return !table.isSame(left); }, 30s)) << "left running: " << pid;
      // When the agent is gone the test has closed its own end of standard error too, so there is
      // nothing left to read from.
      if (c.ending != Ending::agentGone) {
        // A pipe ends only when its last writer has closed it, so one surviving process that
        // inherited it would show here.
        EXPECT_TRUE(process->errorsEnd(30s)) << "something still holds the agent's standard error";
      }
      EXPECT_TRUE(e2e::leftoverDescendants(30s).empty());
    }
  }
}

TEST_F(FilterProxyProcess, ASignalThatComesWithTheEndOfInputStillDecides) {
  // An agent that quits often closes the pipe and signals in the same instant, and the proxy may
  // see either first. The child ignores the end of its input, so had the end of input decided,
  // the child's status (5) would come after its 3 s.
  struct Case {
    int signal;
    int status;
  };
  // Which event the proxy sees first is a race, so one run proves little. Each signal gets six
  // runs in either order.
  constexpr int kRuns = 12;
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}}) {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(::testing::Message() << "signal " << c.signal << ", run " << run);
      auto process = proxy({"sh", server("exits-on-sigterm.sh")});
      ASSERT_EQ(process->readLine(), "ready");
      if (run % 2 == 0) {
        process->closeInput();
        process->signal(c.signal);
      } else {
        process->signal(c.signal);
        process->closeInput();
      }
      const auto ended = process->wait(30s);
      ASSERT_TRUE(ended);
      EXPECT_EQ(ended->exitCode, c.status);
    }
  }
}

} // namespace
} // namespace torvik::filter_proxy_process_test

// torvik-mcp as agents run it: the official MCP client over stdio, the set-up check users are
// given, the command line, and what the executable links.
#include "TorvikMcpHarness.h"
#include "helper/MCPStatusServer.h"
#include "helper/StatusFileLoad.h"
#include "status/AskBox.h"
#include "status/StatusReport.h"
#include "support/TempHome.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::torvik_mcp_sdk_test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Runs each test between becoming the reaper of orphans and the check that none is left.
// GoogleTest calls SetUp before the test body and TearDown after it, so a TestProcess local to the
// body is already killed and reaped when the check runs, and what the check finds is a deeper
// descendant.
class TorvikMcpE2E : public ::testing::Test {
protected:
  // An orphan goes to whichever process is the subreaper when its parent dies, so this has to be
  // set before the body starts anything.
  void SetUp() override { e2e::becomeSubreaper(); }
  void TearDown() override {
    EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
  }

  // As a member it is destroyed after TearDown, so it outlives the wait for processes that use it.
  test::TempHome home;
};

// The texts of one report at two moments: the server renders it between them.
template <typename Report>
void expectReportBetween(const std::string& actual, Date before, Date after, Report report) {
  // If the wording changes once between the two moments, the server's text equals one of these two
  // renderings. A text that changes twice in the interval could match neither, so the interval has
  // to stay short.
  const std::string early = report(before);
  const std::string late = report(after);
  // A match with the late text passes silently; otherwise the failure shows the difference from
  // the early one.
  if (actual != late) {
    EXPECT_EQ(actual, early);
  }
}

// The client prints one JSON object with everything it saw. Most expected values come from
// MCPStatusServer and StatusReport called in this process, so the test shows that the protocol
// carries them unchanged, not that their wording is right.
TEST_F(TorvikMcpE2E, OfficialClientNegotiatesListsAndCallsEveryTool) {
  const auto statusFile = test::fixturePath("helper/status.json");
  // Taken before the client starts, as the other moment is taken after it has ended, so each
  // report was rendered between the two.
  const Date before = std::chrono::system_clock::now();
  const std::string output = e2e::runClient(
      "torvik-mcp-session.mjs", {e2e::torvikMcp().string()},
      e2e::environmentWith({{"HOME", home.path().string()}, {"TORVIK_STATUS_FILE", statusFile.string()}}));
  const Date after = std::chrono::system_clock::now();
  // Parsing an empty string would throw; this ends the test with a plain failure first.
  ASSERT_FALSE(output.empty());
  const json seen = json::parse(output);

  EXPECT_EQ(seen["protocolVersion"], "2025-06-18") << "the client asks for a newer version";
  EXPECT_EQ(seen["serverInfo"], (json{{"name", "torvik"}, {"title", "torvik"}, {"version", TORVIK_VERSION}}));
  // The doubled braces matter: a list of pairs becomes a JSON object, while {"listChanged", false}
  // alone would become an array of two.
  EXPECT_EQ(seen["capabilities"], (json{{"tools", {{"listChanged", false}}}}));
  EXPECT_EQ(seen["instructions"], std::string(MCPStatusServer::instructions()));
  EXPECT_EQ(seen["tools"], MCPStatusServer::tools());
  EXPECT_EQ(seen["ping"], json::object());
  // The client's error class puts "MCP error -32602: " before the message it receives; -32602 is
  // JSON-RPC's code for invalid parameters.
  EXPECT_EQ(seen["unknownTool"],
            (json{{"code", -32602}, {"message", "MCP error -32602: Unknown tool: torvik_nothing"}}));

  const StatusLoad load = loadStatusFile(statusFile);
  ASSERT_TRUE(load);
  const auto notRunning = [](const TorvikStatus&) { return false; }; // the fixture's pid is 0
  const json& calls = seen["calls"];
  // A tool that fails still answers with a result, marked by isError, unlike the unknown tool
  // above, which gives a protocol error.
  for (const auto& [name, call] : calls.items()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call["isError"], false);
  }
  expectReportBetween(calls["torvik_status"]["text"], before, after,
                      [&](Date now) { return StatusReport::statusText(load, now, notRunning); });
  expectReportBetween(calls["torvik_problems"]["text"], before, after,
                      [&](Date now) { return StatusReport::problemsText(load, now, notRunning); });
  // The server name has to stay the one that torvik-mcp-session.mjs asks about, as do the values
  // of the stored request below.
  expectReportBetween(calls["torvik_server"]["text"], before, after,
                      [&](Date now) { return StatusReport::serverText(load, "github", now, notRunning); });
  expectReportBetween(calls["torvik_switches"]["text"], before, after,
                      [&](Date now) { return StatusReport::switchesText(load, now, notRunning); });

  // The request went into the home's asks folder, though the status file lies elsewhere.
  const auto stored = AskBox::read(home.paths().asksDir(), after);
  ASSERT_EQ(stored.asks.size(), 1u);
  const AgentAsk& ask = stored.asks[0].ask;
  EXPECT_EQ(ask.server, "github");
  EXPECT_EQ(ask.tool, std::optional<std::string>("search"));
  EXPECT_EQ(ask.reason, "never used in 30 days");
  EXPECT_EQ(ask.agent, "Claude Code");
  // The expected reply is built from the request read back from disk, so the answer and the stored
  // request have to agree.
  EXPECT_EQ(calls["torvik_ask"]["text"], StatusReport::askedText(ask, false));
}

TEST_F(TorvikMcpE2E, TheSetUpCheckGetsTwoAnswers) {
  // As users are told to run it: two lines piped in, no notifications/initialized between them.
  e2e::TestProcess server({e2e::torvikMcp().string()},
                          e2e::environmentWith({{"HOME", home.path().string()}}));
  // Messages on stdio are separated by line feeds, so each request stays on one line. The "\n"
  // pieces stand outside the raw strings, where the escape would be two plain characters.
  server.write(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"check","version":"0"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
      "\n");
  // The end of input is what makes the server exit; without it readRest would use up its ten
  // seconds and the wait would find the server still running.
  server.closeInput();
  const std::string output = server.readRest();
  const auto ended = server.wait(5s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exitCode, 0);
  const auto newline = output.find('\n');
  ASSERT_NE(newline, std::string::npos);
  ASSERT_EQ(output.back(), '\n');
  const json first = json::parse(output.substr(0, newline));
  // The parser accepts trailing white space but no further value, so a third message would fail
  // here.
  const json second = json::parse(output.substr(newline + 1));
  EXPECT_EQ(first["id"], 1);
  EXPECT_EQ(first["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(second["id"], 2);
  EXPECT_EQ(second["result"]["tools"].size(), 5u);
  EXPECT_EQ(server.errors(1s), "") << "the server writes nothing to standard error";
}

TEST_F(TorvikMcpE2E, CommandLine) {
  // With the first variable removed, the help's "Reads:" line has to show the path from the
  // second.
  const auto environment = e2e::environmentWith({{"HOME", home.path().string()},
                                                 {"TORVIK_STATUS_FILE", std::nullopt},
                                                 {"QUABEL_STATUS_FILE", "/tmp/q/status.json"}});
  const std::string help =
      "torvik-mcp: torvik's MCP server (stdio).\n"
      "Add it to an agent's MCP config as a stdio server with this file's path as the command.\n"
      "Tools: torvik_status, torvik_problems, torvik_server, torvik_switches (read only), and\n"
      "torvik_ask (asks the user in torvik; changes nothing on its own).\n"
      "Reads: /tmp/q/status.json\n"
      "\n"
      "Tool filter: torvik-mcp filter --hide-file <path> -- <command> [arguments]\n"
      "starts <command> as the agent's MCP server and hides from the agent the tools named in\n"
      "<path>; torvik sets the filter up and writes that file from a server's card.\n"
      "The hide file is a JSON object whose \"hide\" list names the tools to hide, such as\n"
      "{\"hide\": [\"delete_file\", \"run_query\"]}. It is read again whenever it changes; while it is\n"
      "missing or not in that form, the tools hidden before stay hidden (none at the start), and\n"
      "standard error says so.\n"
      "The filter ends with <command>'s exit status; with 126 when <command> is not executable,\n"
      "127 when it is not found.\n"
      "\n"
      "Options: -h or --help prints this help, --version the version.\n";
  // Help wins wherever it stands, even after "anything" or before "--bogus"; --version below gives
  // way to an unknown argument. The first element names its type because bare braces give the loop
  // nothing to deduce one from.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"anything", "-h"}, {"--help", "--bogus"}}) {
    SCOPED_TRACE(arguments.front());
    std::vector<std::string> argv{e2e::torvikMcp().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    e2e::TestProcess process(argv, environment); // its input stays open: help must not read it
    const auto ended = process.wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 0);
    // The text can be read after the exit because it fits into the pipe's buffer, so the child
    // never blocks on writing it.
    EXPECT_EQ(process.readRest(1s), help);
  }
  {
    e2e::TestProcess process({e2e::torvikMcp().string()}, environment);
    // An empty result means still running, so this passes only if the server has not ended after
    // 300 ms.
    EXPECT_FALSE(process.wait(300ms)) << "the server waits for input";
    process.closeInput();
    const auto ended = process.wait(5s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 0);
    EXPECT_EQ(process.readRest(1s), "");
  }
  // The version, and a mistyped option, answer at once instead of starting the server (whose
  // input the harness keeps open).
  const std::string version = std::string("torvik-mcp ") + TORVIK_VERSION + "\n";
  // 64 is EX_USAGE of sysexits.h, the usual status for a wrong command line.
  const e2e::CommandLineAnswer answers[] = {
      {{"--version"}, 0, version, ""},
      {{"--verbose"}, 64, "", "torvik-mcp: unknown argument: --verbose\nusage: torvik-mcp\n"},
      {{"status"}, 64, "", "torvik-mcp: unknown argument: status\nusage: torvik-mcp\n"},
      {{"--version", "--bogus"}, 64, "", "torvik-mcp: unknown argument: --bogus\nusage: torvik-mcp\n"},
  };
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.arguments.front());
    // expectAnswer compares only the start of each output; this makes the check of standard output
    // exact.
    EXPECT_EQ(e2e::expectAnswer(e2e::torvikMcp().string(), answer, environment), answer.output);
  }
  // Empty status-file variables count as unset: the help names the data folder's file, not the
  // current folder.
  {
    // An empty string sets a variable to nothing, whereas std::nullopt, used above, removes it.
    const auto emptied = e2e::environmentWith(
        {{"HOME", home.path().string()}, {"TORVIK_STATUS_FILE", ""}, {"QUABEL_STATUS_FILE", ""}});
    const std::string output =
        e2e::expectAnswer(e2e::torvikMcp().string(), {{"--help"}, 0, "torvik-mcp: ", ""}, emptied);
    // The line feeds on both sides make the path match as a whole line, so a longer path would not
    // pass.
    EXPECT_NE(output.find("\nReads: " + (home.path() / ".local/share/torvik/status.json").string() + "\n"),
              std::string::npos)
        << output;
  }
  // "filter --help" belongs to the proxy, which does not know it.
  e2e::TestProcess filter({e2e::torvikMcp().string(), "filter", "--help"}, environment);
  const auto ended = filter.wait(5s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->exitCode, 64);
  // Had the server's own help answered, the status would be 0 and its text would be here.
  EXPECT_EQ(filter.readRest(1s), "");
}

TEST(TorvikMcpBinary, LinksNoQtCurlSqliteOrWayland) {
  // The quotes keep a path with spaces in one piece, and 2>&1 brings readelf's own errors into the
  // text that a failure prints.
  const std::string command = "readelf -d '" + e2e::torvikMcp().string() + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string dynamic;
  std::array<char, 4096> buffer{};
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    dynamic.append(buffer.data(), got);
  }
  // The shell's status is readelf's, so a missing tool (127) or an unreadable file stops the test
  // here.
  ASSERT_EQ(::pclose(pipe), 0) << dynamic;
  // Without this, output that lists no libraries at all would pass every search below.
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  // The search is case-sensitive and covers the whole dynamic section, so a matching run path
  // counts too. Only direct dependencies are listed, not those of the libraries themselves.
  for (const char* forbidden :
       {"Qt", "curl", "sqlite", "ssl", "crypto", "plist", "wayland", "yaml", "toml"}) {
    EXPECT_EQ(dynamic.find(forbidden), std::string::npos) << forbidden << " is linked:\n" << dynamic;
  }
}

} // namespace
} // namespace torvik::torvik_mcp_sdk_test

/*
 * Checks the entry point of the helper program: choosing a mode from the arguments, locating the
 * status file, the help text, the ids it makes and the server's read loop. The loop tests share
 * serveLines, which puts the input in a file, runs the loop to the end of it and splits the output
 * into replies. They compare whole reply lines where they can, so key order and error texts are
 * fixed here too.
 */
#include "helper/HelperEntry.h"

#include "status/AskBox.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace torvik::helper_entry_test {
namespace {

using HelperEntry::Mode;

TEST(HelperEntry, ChoosesTheModeFromTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    Expected<Mode, std::string> mode;
  };
  // A leading filter decides at once, and what follows is left to the filter: even --help or
  // --version after it does not change the mode. Between --help and --version the first one wins.
  // Help is also granted after an unknown word, but the version is not: "anything -h" gives help,
  // "anything --version" an error naming "anything".
  const Case cases[] = {
      {{}, Mode::server},
      {{"--help"}, Mode::help},
      {{"-h"}, Mode::help},
      {{"anything", "-h"}, Mode::help},
      {{"--version", "--help"}, Mode::version},
      {{"--help", "--version"}, Mode::help},
      {{"--version"}, Mode::version},
      {{"--version", "--version"}, Mode::version},
      {{"filter"}, Mode::filter},
      {{"filter", "--help"}, Mode::filter},
      {{"filter", "--version"}, Mode::filter},
      {{"filter", "--hide-file", "x", "--", "cmd", "-h"}, Mode::filter},
      // A mistyped option or a stray word is refused rather than starting a server that waits.
      {{"--verbose", "filter"}, Unexpected(std::string("unknown argument: --verbose"))},
      {{"--verison"}, Unexpected(std::string("unknown argument: --verison"))},
      {{"FILTER"}, Unexpected(std::string("unknown argument: FILTER"))},
      {{"--HELP"}, Unexpected(std::string("unknown argument: --HELP"))},
      {{"anything", "--version"}, Unexpected(std::string("unknown argument: anything"))},
      {{"--version", "--bogus"}, Unexpected(std::string("unknown argument: --bogus"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto mode = HelperEntry::chooseMode(c.arguments);
    // The branches below read the value or the error of both sides, so a mismatch has to end the
    // test here.
    ASSERT_EQ(mode.has_value(), c.mode.has_value());
    if (mode) {
      EXPECT_EQ(*mode, *c.mode);
    } else {
      EXPECT_EQ(mode.error(), c.mode.error());
    }
  }
}

TEST(HelperEntry, FindsTheStatusFile) {
  const Paths paths("/home/someone");
  // Needed for the relative row: here/s.json must come back joined to the current folder, not as
  // given.
  const auto cwd = std::filesystem::current_path();
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::filesystem::path expected;
  };
  // TORVIK_STATUS_FILE is looked at first, and an empty value falls through to the next choice:
  // with it empty and the other set, the result is /tmp/q.json; with both empty, the default below
  // the home folder.
  const Case cases[] = {
      {"default", {}, "/home/someone/.local/share/torvik/status.json"},
      {"TORVIK_STATUS_FILE", {{"TORVIK_STATUS_FILE", "/tmp/s.json"}}, "/tmp/s.json"},
      {"QUABEL_STATUS_FILE", {{"QUABEL_STATUS_FILE", "/tmp/q.json"}}, "/tmp/q.json"},
      {"both: TORVIK wins",
       {{"QUABEL_STATUS_FILE", "/tmp/q.json"}, {"TORVIK_STATUS_FILE", "/tmp/s.json"}},
       "/tmp/s.json"},
      {"relative", {{"TORVIK_STATUS_FILE", "here/s.json"}}, cwd / "here/s.json"},
      {"empty counts as unset",
       {{"TORVIK_STATUS_FILE", ""}},
       "/home/someone/.local/share/torvik/status.json"},
      {"empty, then the other",
       {{"TORVIK_STATUS_FILE", ""}, {"QUABEL_STATUS_FILE", "/tmp/q.json"}},
       "/tmp/q.json"},
      {"both empty",
       {{"TORVIK_STATUS_FILE", ""}, {"QUABEL_STATUS_FILE", ""}},
       "/home/someone/.local/share/torvik/status.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HelperEntry::statusFileLocation(c.environment, paths), c.expected);
  }
}

TEST(HelperEntry, HelpTextNamesTheStatusFileAndTellsHowToStartTheFilter) {
  // The path passed in must turn up in the "Reads:" line. The full text is compared, so a change
  // of wording, tools or exit statuses in the help has to be made here as well.
  const std::string text = HelperEntry::helpText("/x/status.json");
  EXPECT_EQ(text,
            "torvik-mcp: torvik's MCP server (stdio).\n"
            "Add it to an agent's MCP config as a stdio server with this file's path "
            "as the command.\n"
            "Tools: torvik_status, torvik_problems, torvik_server, torvik_switches "
            "(read only), and\n"
            "torvik_ask (asks the user in torvik; changes nothing on its own).\n"
            "Reads: /x/status.json\n"
            "\n"
            "Tool filter: torvik-mcp filter --hide-file <path> -- <command> [arguments]\n"
            "starts <command> as the agent's MCP server and hides from the agent the tools "
            "named in\n"
            "<path>; torvik sets the filter up and writes that file from a server's card.\n"
            "The hide file is a JSON object whose \"hide\" list names the tools to hide, such as\n"
            "{\"hide\": [\"delete_file\", \"run_query\"]}. It is read again whenever it changes; "
            "while it is\n"
            "missing or not in that form, the tools hidden before stay hidden (none at the start), and\n"
            "standard error says so.\n"
            "The filter ends with <command>'s exit status; with 126 when <command> is not executable,\n"
            "127 when it is not found.\n"
            "\n"
            "Options: -h or --help prints this help, --version the version.\n");
}

TEST(HelperEntry, MakesUpperCaseRandomUUIDs) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = HelperEntry::randomUUID();
    EXPECT_TRUE(AskBox::isUUID(id)) << id;
    EXPECT_EQ(id.size(), 36u);
    // Fails on a lower-case hex digit, which is how the upper case is tested.
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << id;
    // Index 14 is the first digit of the third group (8 digits, hyphen, 4 digits, hyphen), where a
    // random UUID carries its version, 4.
    EXPECT_EQ(id[14], '4');
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(HelperEntry, ServerAsksFolderStaysInTheDataFolder) {
  const Paths paths("/home/someone");
  // The status file lies elsewhere on purpose: the ask folder must follow from the paths and not
  // from where the status file is.
  const auto server = HelperEntry::makeServer("/elsewhere/status.json", paths);
  EXPECT_EQ(server.askFolder, std::filesystem::path("/home/someone/.local/share/torvik/asks"));
  EXPECT_EQ(server.version, TORVIK_VERSION);
  // No client is known until one has introduced itself.
  EXPECT_FALSE(server.session->client);
}

// Runs the read loop over `input` and returns the reply lines.
std::vector<std::string> serveLines(const std::string& input) {
  test::TempHome home;
  const auto in = home.write("in", input);
  // A regular file reaches its end by itself, which lets the loop return; a pipe left open would
  // keep it waiting.
  const int inputFd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const int outputFd = ::open((home.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const auto server = HelperEntry::makeServer(home.path() / "status.json", home.paths());
  EXPECT_EQ(HelperEntry::serve(server, inputFd, outputFd), 0);
  ::close(inputFd);
  ::close(outputFd);
  const std::string output = home.read("out");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Takes only text that ends in a line feed. For "a\nb\n" start moves from 0 to 2 to 4, the size
  // of the output.
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output.substr(start, end - start));
  }
  // An unterminated rest is missing from lines, so without this check it would go unnoticed.
  EXPECT_EQ(start, output.size()) << "every reply ends with a line feed";
  return lines;
}

TEST(HelperEntry, AnswersEachLineInOrderIncludingAnUnterminatedLastOne) {
  // Four lines go in: a ping, an empty line, a notification and a ping without a line feed.
  // Neither the empty line nor the notification, which has no id, may get a reply, so two replies
  // come out.
  const auto lines = serveLines(R"({"id":1,"method":"ping"})"
                                "\n\n"
                                R"({"method":"notifications/initialized"})"
                                "\n"
                                R"({"id":2,"method":"ping"})");
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":{}})",
                                             R"({"id":2,"jsonrpc":"2.0","result":{}})"}));
}

TEST(HelperEntry, AnswersTheSetUpCheckWithoutTheInitializedNotification) {
  const auto lines = serveLines(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"check","version":"1"}}})"
      "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
      "\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["result"]["serverInfo"]["name"], "torvik");
  // Five matches the tools named in the help text; adding one changes both. The list has to be
  // given although the client never sent notifications/initialized.
  EXPECT_EQ(nlohmann::json::parse(lines[1])["result"]["tools"].size(), 5u);
}

TEST(HelperEntry, RefusesAnOverlongLineOnceAndGoesOn) {
  // 1,100,000 characters of padding exceed a megabyte counted as 1,000,000 or as 1,048,576 bytes.
  const std::string tooLong = R"({"id":1,"method":"ping","pad":")" + std::string(1'100'000, 'x') + "\"}";
  const auto lines = serveLines(tooLong + "\n" + R"({"id":2,"method":"ping"})" + "\n");
  // One error stands for the whole line, with a null id although the line has id 1. The raw string
  // needs its own delimiter x because the message holds a closing bracket followed by a quote,
  // which would end a plain one.
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          R"x({"error":{"code":-32600,"message":"Message too long (over 1 MB)"},"id":null,"jsonrpc":"2.0"})x",
          R"({"id":2,"jsonrpc":"2.0","result":{}})"}));
}

TEST(HelperEntry, InvalidUTF8NeverEndsTheLoop) {
  // The first line is valid JSON apart from two bad bytes in the method name: it is still read,
  // keeps its id, and the error shows one U+FFFD for each bad byte. The second is no JSON at all
  // and gets a parse error with a null id. The ping after them shows that the loop went on.
  const auto lines =
      serveLines("{\"id\":1,\"method\":\"p\xFF\xFEng\"}\n\xC0\xAF\n{\"id\":2,\"method\":\"ping\"}\n");
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "{\"error\":{\"code\":-32601,\"message\":\"Method not found: p\xEF\xBF\xBD\xEF\xBF\xBDng\"},"
                "\"id\":1,\"jsonrpc\":\"2.0\"}",
                R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
                R"({"id":2,"jsonrpc":"2.0","result":{}})"}));
}

} // namespace
} // namespace torvik::helper_entry_test

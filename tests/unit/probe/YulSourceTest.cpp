/*
 * Tests how the server list of a local Yul becomes server records: a command line is split into
 * words, the words become a launch, list members become entries, and discovery fetches the list
 * and turns it into records. The parsing steps are called directly with literal input. Discovery
 * runs through a fixture with a fake HTTP client and a listener verdict chosen by each test, and
 * it also updates an access flag that outlives a single call, so several tests set that flag
 * beforehand.
 */
#include "probe/YulSource.h"

#include "FakeHTTPClient.h"
#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::yul_source_test {
namespace {

using nlohmann::json;
using test::FakeAnswer;
using test::FakeHTTPClient;
using test::ManualClock;

using Launch = std::pair<std::string, std::vector<std::string>>;

TEST(YulSourceLines, SplitCommandLine) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Quotes group words and are dropped, even in the middle of a word, while a backslash stays as
  // it is. An empty quoted pair yields no word, so x "" '' y gives two words, and an unclosed
  // quote runs to the end of the line.
  const Case cases[] = {
      {"npx -y  some-server", {"npx", "-y", "some-server"}},
      {"run \"a b\" 'c d'", {"run", "a b", "c d"}},
      {"x \"\" ''\ty", {"x", "y"}},
      {"pre\"quoted part\"post", {"prequoted partpost"}},
      {"open \"never closed", {"open", "never closed"}},
      {"back\\slash", {"back\\slash"}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(YulSource::splitCommandLine(c.line), c.words);
  }
}

TEST(YulSourceLines, StdioLaunch) {
  struct Case {
    const char* line;
    std::optional<Launch> launch;
  };
  // The first word decides. A .py path goes to python, .mjs and .ts files go to "bun run", another
  // path is executed itself, and anything else is treated as a package for "bun x -y". A leading
  // npx gets no special treatment, so "npx -y some-server" becomes x -y npx -y some-server. A
  // blank line gives no launch.
  const Case cases[] = {
      {"npx -y some-server", Launch{"/b/bun", {"x", "-y", "npx", "-y", "some-server"}}},
      {"@scope/pkg --flag", Launch{"/b/bun", {"x", "-y", "@scope/pkg", "--flag"}}},
      {"/x/server.py --port 1", Launch{"python", {"/x/server.py", "--port", "1"}}},
      {"/x/tool.mjs", Launch{"/b/bun", {"run", "/x/tool.mjs"}}},
      {"./srv.ts a", Launch{"/b/bun", {"run", "./srv.ts", "a"}}},
      {"/usr/local/bin/server --x", Launch{"/usr/local/bin/server", {"--x"}}},
      {"  ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(YulSource::stdioLaunch(c.line, "/b/bun"), c.launch);
  }
}

TEST(YulSourceLines, EntriesOfTheList) {
  // Nine members, of which the first five survive. The others fall out for being disabled, having
  // an empty name, having a path of whitespace only, and having an "enabled" that is the number 1
  // and not a boolean.
  const json list = {
      {"servers",
       json::array({
           {{"enabled", true}, {"name", "web"}, {"path", " https://a.example/mcp \n"}, {"apiKey", "k1"}},
           {{"enabled", true},
            {"name", "none"},
            {"path", "https://b.example"},
            {"apiKey", "k2"},
            {"authType", "none"}},
           {{"enabled", true}, {"name", "emptyKey"}, {"path", "https://c.example"}, {"authType", "bearer"}},
           {{"enabled", true}, {"name", "local"}, {"path", "/x/s.py"}, {"env", {{"A", 1}}}},
           {{"enabled", true}, {"name", "noEnv"}, {"path", "pkg"}, {"env", json::object()}},
           {{"enabled", false}, {"name", "off"}, {"path", "pkg"}},
           {{"enabled", true}, {"name", ""}, {"path", "pkg"}},
           {{"enabled", true}, {"name", "blank"}, {"path", " \n\t"}},
           {{"enabled", 1}, {"name", "notBool"}, {"path", "pkg"}},
       })}};
  const auto entries = YulSource::entries(list.dump(), "bun");
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "web");
  // The path was given with a leading space and a trailing newline, so this also shows that it is
  // trimmed before use.
  EXPECT_EQ(entries[0].entry, json::parse(R"({"type":"http","url":"https://a.example/mcp",
                                              "headers":{"Authorization":"Bearer k1"}})"));
  // This member has a key, but its authType "none" keeps the key from being sent; the next one
  // asks for bearer without having a key.
  EXPECT_FALSE(entries[1].entry.contains("headers"));
  EXPECT_FALSE(entries[2].entry.contains("headers"));
  EXPECT_EQ(entries[3].entry,
            json::parse(R"({"type":"stdio","command":"python","args":["/x/s.py"],"env":{"A":1}})"));
  EXPECT_FALSE(entries[4].entry.contains("env"));
  for (const auto& entry : entries) {
    EXPECT_FALSE(entry.projectPath);
  }
}

TEST(YulSourceLines, ListWithANonObjectMemberGivesNothing) {
  // The first member is valid by itself, yet the number 3 beside it voids the whole list.
  const json list = {{"servers", json::array({{{"enabled", true}, {"name", "a"}, {"path", "pkg"}}, 3})}};
  EXPECT_TRUE(YulSource::entries(list.dump(), "bun").empty());
  EXPECT_TRUE(YulSource::entries("[]", "bun").empty());
  EXPECT_TRUE(YulSource::entries("{\"servers\": {}}", "bun").empty());
  EXPECT_TRUE(YulSource::entries("not json", "bun").empty());
}

class YulSourceTest : public ::testing::Test {
protected:
  std::vector<ServerConfig> discover(bool listenerIsYul) {
    return YulSource::discover(
        "http://127.0.0.1:6464/api/mcp/servers", [listenerIsYul] { return listenerIsYul; }, services);
  }

  // Members are constructed in declaration order, and later ones are built from earlier ones: the
  // client from the clock, the shell from system, launcher and table, the resolver from the shell,
  // and the services last. Keep that order when adding or moving a member.
  test::TempHome home;
  ManualClock clock;
  FakeHTTPClient client{clock};
  ProcessSystemEnvironment system;
  CloneLauncher launcher;
  ProcProcessTable table;
  ShellEnvironment shell{system, launcher, table};
  // The predicate turns down every path, so no bun installed on the machine is found and launches
  // use the bare name "bun".
  PathResolver resolver{system, shell, [](const std::string&) { return false; }};
  YulSource::AccessFlag access;
  YulSource::Services services{client, resolver, access, clock};
};

TEST_F(YulSourceTest, ForeignListenerIsNeverAsked) {
  // Set beforehand so that the last check proves a foreign listener clears the flag, not merely
  // that it leaves it unset.
  access.set(true);
  EXPECT_TRUE(discover(false).empty());
  EXPECT_TRUE(client.requests().empty());
  EXPECT_FALSE(access.needsAccess());
}

TEST_F(YulSourceTest, RecordsCarryTheYulSourceAndIds) {
  client.setHandler([](const HTTPRequest&) {
    return FakeAnswer::json(200, R"({"servers":[{"enabled":true,"name":"fs","path":"npx fs"}]})");
  });
  const auto records = discover(true);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].id, "yul:sidecar:global:fs");
  EXPECT_EQ(records[0].transport, TransportKind::stdio);
  EXPECT_EQ(records[0].command, "bun");
  EXPECT_EQ(records[0].args, (std::vector<std::string>{"x", "-y", "npx", "fs"}));
  EXPECT_FALSE(records[0].projectPath);
  EXPECT_EQ(records[0].source.label, "yul");
  EXPECT_TRUE(records[0].source.path.ends_with("/.config/ostrin")) << records[0].source.path;
  // at() throws if no request was sent, so the checks below cannot pass on an empty log.
  const auto sent = client.requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_TRUE(sent.headers.empty());
  EXPECT_EQ(sent.timeout, std::chrono::milliseconds(1500));
}

TEST_F(YulSourceTest, AccessAnswersSetTheFlagUntilTheNextAnswer) {
  struct Case {
    int64_t status;
    bool needsAccess;
  };
  // The order matters because the flag carries over between rounds: each refusal (401, 403) is
  // followed by an answer that has to clear it again, and a 500 clears it just as a 200 does.
  for (const Case& c : {Case{401, true}, Case{200, false}, Case{403, true}, Case{500, false}}) {
    SCOPED_TRACE(c.status);
    client.setHandler([&c](const HTTPRequest&) { return FakeAnswer::json(c.status, R"({"servers":[]})"); });
    EXPECT_TRUE(discover(true).empty());
    EXPECT_EQ(access.needsAccess(), c.needsAccess);
  }
  client.setHandler([](const HTTPRequest&) {
    FakeAnswer answer;
    answer.sendFailure = NetworkError::timedOut();
    return answer;
  });
  // The 500 round left the flag unset, so it is set again here; otherwise the check after the
  // timeout would hold without the timeout having any effect.
  access.set(true);
  EXPECT_TRUE(discover(true).empty());
  EXPECT_FALSE(access.needsAccess());
}

// Gives lookups a PATH without programs, a chosen home and no account shell, so that the result
// does not depend on the settings of whoever runs the test.
class HomeEnvironment final : public SystemEnvironment {
public:
  explicit HomeEnvironment(std::string home) : m_home(std::move(home)) {}
  TextMap variables() const override { return {{"PATH", "/nonexistent"}, {"HOME", m_home}}; }
  std::string home() const override { return m_home; }
  std::optional<std::string> accountShell() const override { return std::nullopt; }

private:
  std::string m_home;
};

TEST_F(YulSourceTest, BunIsFoundInItsOwnFolderWhenNotOnThePath) {
  const auto bun = home.write(".bun/bin/bun", "#!/bin/sh\n");
  HomeEnvironment homeSystem(home.path().string());
  ShellEnvironment homeShell(homeSystem, launcher, table);
  // Accepts exactly the file written above, so the match can only come from looking in .bun/bin
  // under the home folder.
  PathResolver homeResolver(homeSystem, homeShell,
                            [&bun](const std::string& path) { return path == bun.string(); });
  EXPECT_EQ(YulSource::defaultBun(homeResolver), bun.string());
  // With nothing accepted, the result is the plain command name and not an empty string.
  PathResolver nothing(homeSystem, homeShell, [](const std::string&) { return false; });
  EXPECT_EQ(YulSource::defaultBun(nothing), "bun");
}

} // namespace
} // namespace torvik::yul_source_test

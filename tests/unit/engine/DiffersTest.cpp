#include "engine/Differs.h"

#include "GroupingTestKit.h"

#include <gtest/gtest.h>

namespace torvik::differs_test {
namespace {

using test::remote;
using test::stdio;

class DiffersTest : public ::testing::Test {
protected:
  Differs::LaunchTarget target(const ServerConfig& config) const {
    return Differs::launchTarget(config, kit.resolver);
  }
  std::vector<DiffNote> detect(const std::vector<ServerConfig>& configs) const {
    return Differs::detect(configs, kit.resolver);
  }
  Differs::Split split(const std::vector<ServerConfig>& configs,
                       const std::optional<std::vector<std::string>>& saved) const {
    return Differs::split(detect(configs), configs, saved, kit.resolver);
  }
  std::vector<std::string> mark(const std::vector<ServerConfig>& configs,
                                const std::optional<std::vector<std::string>>& saved = std::nullopt) const {
    return Differs::marking(configs, saved, kit.resolver);
  }

  test::ResolverKit kit;
};

TEST_F(DiffersTest, SetupsThatRunTheSameThingCompareEqual) {
  struct Case {
    const char* name;
    ServerConfig a;
    ServerConfig b;
    bool equal;
  };
  const Case cases[] = {
      {"npx -y pkg and npx pkg@latest", stdio("Code", "x", "npx", {"-y", "@scope/pkg"}),
       stdio("Cursor", "x", "npx", {"@scope/pkg@latest"}), true},
      {"--yes under bunx", stdio("Code", "x", "bunx", {"--yes", "pkg"}),
       stdio("Cursor", "x", "bunx", {"pkg"}), true},
      {"uvx @latest", stdio("Code", "x", "uvx", {"tool@latest"}), stdio("Cursor", "x", "uvx", {"tool"}),
       true},
      {"pnpm -y", stdio("Code", "x", "pnpm", {"-y", "dlx", "pkg"}),
       stdio("Cursor", "x", "pnpm", {"dlx", "pkg"}), true},
      {"a bare @latest stays", stdio("Code", "x", "npx", {"@latest"}), stdio("Cursor", "x", "npx", {""}),
       false},
      {"-y under node counts", stdio("Code", "x", "node", {"-y", "s.js"}),
       stdio("Cursor", "x", "node", {"s.js"}), false},
      {"pnpm by a full path elsewhere compares its arguments as written",
       stdio("Code", "x", "/opt/tools/pnpm", {"-y", "pkg"}), stdio("Cursor", "x", "/opt/tools/pnpm", {"pkg"}),
       false},
      {"npx from a common folder is npx", stdio("Code", "x", "/usr/local/bin/npx", {"pkg"}),
       stdio("Cursor", "x", "/opt/homebrew/bin/npx", {"pkg"}), true},
      {"full path and bare npx", stdio("Code", "x", "/usr/local/bin/npx", {"pkg"}),
       stdio("Cursor", "x", "npx", {"pkg"}), true},
      {"node of a version manager is node", stdio("Code", "x", "~/.nvm/versions/node/v20/bin/node", {"s.js"}),
       stdio("Cursor", "x", "/usr/bin/node", {"s.js"}), true},
      {"two tools by full path", stdio("Code", "x", "/opt/a/tool"), stdio("Cursor", "x", "/opt/b/tool"),
       false},
      {"~ in an argument is the home folder", stdio("Code", "x", "node", {"~/srv/index.js"}),
       stdio("Cursor", "x", "node", {"/home/ana/srv/index.js"}), true},
      {"trailing slashes and white space of a URL", remote("Code", "x", " http://localhost:3000/mcp// "),
       remote("Cursor", "x", "http://localhost:3000/mcp"), true},
      {"a URL password is masked before comparing",
       remote("Code", "x", "https://ana:one-secret@h.example/mcp"),
       remote("Cursor", "x", "https://ana:other-secret@h.example/mcp"), true},
      {"different hosts", remote("Code", "x", "https://a.example/mcp"),
       remote("Cursor", "x", "https://b.example/mcp"), false},
      {"a stdio and a remote setup", stdio("Code", "x", "npx", {"pkg"}),
       remote("Cursor", "x", "http://h/mcp"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(target(c.a) == target(c.b), c.equal) << ::testing::PrintToString(target(c.a).parts) << " vs "
                                                   << ::testing::PrintToString(target(c.b).parts);
  }
}

TEST_F(DiffersTest, SecretsInArgumentsAreNeverComparedOrShownInTheClear) {
  auto a = stdio("Code", "x", "npx", {"-y", "pkg", "--api-key", "first-plain-value"});
  auto b = stdio("Cursor", "x", "npx", {"pkg", "--api-key", "second-plain-value"});
  EXPECT_EQ(target(a), target(b));

  // The flag before a value is judged in the list the runner rules left: "-y" is gone, so the
  // value follows "--token" and is masked; under node the "-y" stays between them.
  EXPECT_EQ(target(stdio("Code", "x", "npx", {"--token", "-y", "plainvalue"})).parts,
            (std::vector<std::string>{"stdio", "npx", "--token", "\u2022\u2022\u2022\u2022"}));
  EXPECT_EQ(target(stdio("Code", "x", "node", {"--token", "-y", "plainvalue"})).parts,
            (std::vector<std::string>{"stdio", "node", "--token", "-y", "plainvalue"}));

  // A value known from the environment is masked wherever it appears, also in the note.
  auto c = stdio("Windsurf", "x", "node", {"server.js", "--key=ghp_knownvalue123"});
  c.env = {{"GITHUB_TOKEN", "ghp_knownvalue123"}};
  const auto notes = detect({a, b, c});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].label, "Windsurf");
  EXPECT_EQ(notes[0].target.find("ghp_knownvalue123"), std::string::npos) << notes[0].target;
  for (const auto& part : target(c).parts) {
    EXPECT_EQ(part.find("ghp_knownvalue123"), std::string::npos) << part;
  }
}

TEST_F(DiffersTest, NotesNameTheAgentsOutsideTheMajority) {
  const auto npx = [](const std::string& label) { return stdio(label, "x", "npx", {"pkg"}); };
  const auto other = [](const std::string& label) { return stdio(label, "x", "uvx", {"other"}); };
  auto builtin = other("Claude Desktop");
  builtin.builtin = true;
  auto projectA = other("Code");
  projectA.projectPath = "/home/ana/app";
  auto projectB = stdio("Code", "x", "bunx", {"third"});
  projectB.projectPath = "/work/app";

  struct Case {
    const char* name;
    std::vector<ServerConfig> configs;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"two that differ: no majority, both noted", {npx("Code"), other("Cursor")}, {"Code", "Cursor"}},
      {"two alike and one odd", {npx("Code"), other("Cursor"), npx("Codex")}, {"Cursor"}},
      {"all alike", {npx("Code"), npx("Cursor")}, {}},
      {"one alone", {npx("Code")}, {}},
      {"built-in and yul entries take no part", {npx("Code"), builtin, other("yul")}, {}},
      {"one note per label",
       {npx("Cursor"), npx("Codex"), other("Code"), stdio("Code", "x", "node", {"s"})},
       {"Code"}},
      {"project entries are labelled by their folder",
       {npx("Cursor"), npx("Codex"), projectA, projectB},
       {"Code (app)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> labels;
    for (const auto& note : detect(c.configs)) {
      labels.push_back(note.label);
    }
    EXPECT_EQ(labels, c.labels);
  }
  const auto notes = detect({npx("Code"), other("Cursor"), npx("Codex")});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].target, "uvx other");
}

TEST_F(DiffersTest, FingerprintIsTheHeadOfTheSha256OfTheJoinedParts) {
  EXPECT_EQ(Differs::fingerprint({{"stdio", "npx", "@scope/pkg"}}), "751fd97e8e3e8efe");
  EXPECT_EQ(Differs::fingerprint(target(remote("Code", "x", "http://localhost:3000/mcp/"))),
            "e284d1cb705e1057");
}

TEST_F(DiffersTest, MajorityNeedsOneTopCount) {
  const Differs::LaunchTarget a{{"stdio", "a"}};
  const Differs::LaunchTarget b{{"stdio", "b"}};
  EXPECT_EQ(Differs::majorityTarget({a, b, a}), a);
  EXPECT_EQ(Differs::majorityTarget({a, b}), std::nullopt);
  EXPECT_EQ(Differs::majorityTarget({}), std::nullopt);
}

TEST_F(DiffersTest, AMarkHoldsOnlyWhileTheMarkedSetupsStay) {
  const auto base =
      std::vector<ServerConfig>{stdio("Code", "x", "npx", {"pkg"}), stdio("Codex", "x", "npx", {"pkg"}),
                                stdio("Cursor", "x", "npx", {"pkg", "--odd"})};
  const auto record = mark(base);
  EXPECT_TRUE(std::is_sorted(record.begin(), record.end()));
  EXPECT_EQ(record.size(), 3u);

  auto result = split(base, record);
  EXPECT_TRUE(result.open.empty());
  ASSERT_EQ(result.acknowledged.size(), 1u);
  EXPECT_EQ(result.acknowledged[0].label, "Cursor");

  auto oddChanged = base;
  oddChanged[2].args = {"pkg", "--other"};
  EXPECT_EQ(split(oddChanged, record).open.size(), 1u) << "the odd agent's new setup is not recorded";
  EXPECT_EQ(split(base, record).acknowledged.size(), 1u) << "back to the marked setup";

  auto majorityChanged = base;
  majorityChanged[0].args = {"pkg2"};
  majorityChanged[1].args = {"pkg2"};
  const auto reopened = split(majorityChanged, record);
  EXPECT_EQ(reopened.open.size(), 1u);
  EXPECT_TRUE(reopened.acknowledged.empty());

  EXPECT_EQ(split(base, std::nullopt).open.size(), 1u);
  EXPECT_EQ(split(base, std::vector<std::string>{}).open.size(), 1u);
}

TEST_F(DiffersTest, BareFingerprintsAcknowledgeWhenTheMajorityIsListed) {
  const auto configs =
      std::vector<ServerConfig>{stdio("Code", "x", "npx", {"pkg"}), stdio("Codex", "x", "npx", {"pkg"}),
                                stdio("Cursor", "x", "uvx", {"odd"})};
  const auto majority = Differs::fingerprint(target(configs[0]));
  const auto odd = Differs::fingerprint(target(configs[2]));
  EXPECT_EQ(split(configs, std::vector<std::string>{majority, odd}).acknowledged.size(), 1u);
  EXPECT_EQ(split(configs, std::vector<std::string>{odd}).open.size(), 1u) << "majority not listed";
  EXPECT_EQ(split(configs, std::vector<std::string>{majority}).open.size(), 1u) << "odd setup not listed";
}

TEST_F(DiffersTest, MarkingAgainKeepsAbsentAgentsAndReplacesPresentOnes) {
  const auto old = std::vector<std::string>{"0000000000000000:Windsurf", "1111111111111111:Cursor", "bare"};
  const auto configs = std::vector<ServerConfig>{stdio("Cursor", "x", "npx", {"pkg"})};
  const auto record = mark(configs, old);
  EXPECT_EQ(record, (std::vector<std::string>{"0000000000000000:Windsurf",
                                              Differs::fingerprint(target(configs[0])) + ":Cursor"}));
  EXPECT_TRUE(mark({stdio("yul", "x", "npx")}, old).size() == 2u) << "no compared entry adds nothing";
}

TEST_F(DiffersTest, MarkingAServerChangesTheMapOnlyWhenTheRecordChanges) {
  std::vector<ServerSnapshot> servers = {test::snapshot(stdio("Code", "My Server", "npx", {"pkg"})),
                                         test::snapshot(stdio("Cursor", "my-server", "uvx", {"odd"})),
                                         test::snapshot(stdio("Code", "other", "npx"))};
  servers[1].config.turnedOff = true;
  std::map<std::string, std::vector<std::string>> marks;

  EXPECT_FALSE(Differs::setDifferentOnPurpose(marks, servers, false, "my server", kit.resolver))
      << "clearing a mark that does not exist";
  ASSERT_TRUE(Differs::setDifferentOnPurpose(marks, servers, true, "MY_SERVER", kit.resolver));
  ASSERT_TRUE(marks.contains("myserver"));
  EXPECT_EQ(marks.at("myserver").size(), 2u) << "turned-off declarations are recorded too";
  EXPECT_FALSE(Differs::setDifferentOnPurpose(marks, servers, true, "my-server", kit.resolver))
      << "unchanged";

  servers[0].config.args = {"pkg2"};
  EXPECT_TRUE(Differs::setDifferentOnPurpose(marks, servers, true, "my-server", kit.resolver));
  EXPECT_FALSE(Differs::setDifferentOnPurpose(marks, servers, true, "nobody", kit.resolver))
      << "no declaration to record";
  EXPECT_TRUE(Differs::setDifferentOnPurpose(marks, servers, false, "my-server", kit.resolver));
  EXPECT_TRUE(marks.empty());
}

} // namespace
} // namespace torvik::differs_test

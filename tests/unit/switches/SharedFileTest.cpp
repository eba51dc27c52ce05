// One config file that two agents read: Windsurf's config a link to Cursor's. A switch of it is one
// change that names both agents, written once through the link, and the server shows as off in
// both; a second name of the same file (a hard link) is refused. In a temporary home, through
// discovery, the planners and the writer.
#include "switches/SharedFile.h"

#include "discovery/AgentRegistry.h"
#include "discovery/ConfigDiscovery.h"
#include "discovery/ParkedStore.h"
#include "support/TempHome.h"
#include "switches/FilterPlanner.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace torvik::shared_file_test {
namespace {

namespace fs = std::filesystem;

const std::string kCursorFile = R"json({
  "mcpServers": {
    "a": {"command": "x"},
    "b": {"command": "y"}
  }
}
)json";

class SharedFileTest : public ::testing::Test {
public: // the table of refusals arranges the home through it
  void SetUp() override {
    cursor = home.write(".cursor/mcp.json", kCursorFile);
    windsurf = home.path() / ".codeium/windsurf/mcp_config.json";
    fs::create_directories(windsurf.parent_path());
  }

  void linkWindsurf() { fs::create_symlink("../../.cursor/mcp.json", windsurf); }

  /// The declarations of b that discovery finds now, by agent label.
  std::map<std::string, ServerConfig> declarations() {
    ParsedFileCache cache;
    std::map<std::string, ServerConfig> found;
    for (ServerConfig& config : ConfigDiscovery::discover(home.paths(), {}, cache)) {
      if (config.name == "b") {
        found.emplace(config.source.label, std::move(config));
      }
    }
    return found;
  }

  std::vector<ServerSource> readers() const {
    std::vector<ServerSource> all;
    for (const KnownAgent& agent : AgentRegistry::known(home.paths())) {
      all.push_back({agent.label, agent.path});
    }
    return all;
  }

  /// The server switch of the given declarations, every reader of their files named.
  SwitchPlan plan(const std::vector<ServerConfig>& configs, bool turnOn) {
    SwitchPlan planned =
        SwitchPlanner::plan("b", configs, turnOn, (home.path() / ".claude/settings.json").string(), {},
                            home.paths().parkedDir(), SwitchPlanner::readText);
    SharedFile::nameEveryReader(planned, readers(), home.paths().parkedDir());
    return planned;
  }

  void apply(const SwitchPlan& planned) {
    ASSERT_TRUE(planned.problems.empty()) << planned.problems.front();
    const SwitchWriter::Outcome outcome = SwitchWriter::apply(
        planned, home.paths().backupsDir(), home.paths().parkedDir(), std::chrono::system_clock::now());
    ASSERT_FALSE(outcome.error) << SwitchWriter::errorText(*outcome.error, planned);
  }

  test::TempHome home;
  fs::path cursor;
  fs::path windsurf;
};

TEST_F(SharedFileTest, TurningOffForOneAgentNamesBothShowsItOffInBothAndComesBackFromEither) {
  linkWindsurf();
  std::map<std::string, ServerConfig> found = declarations();
  ASSERT_TRUE(found.contains("Cursor") && found.contains("Windsurf"));

  const SwitchPlan off = plan({found.at("Cursor")}, false);
  ASSERT_EQ(off.changes.size(), 1u);
  const SwitchChange& change = off.changes[0];
  EXPECT_EQ(change.agents, (std::vector<std::string>{"Cursor", "Windsurf"}));
  EXPECT_EQ(off.title(), "Turn off b in Cursor and Windsurf?");
  EXPECT_TRUE(
      change.what.ends_with(" Windsurf reads this same file through a link: the change reaches it too."))
      << change.what;
  ASSERT_NO_FATAL_FAILURE(apply(off));

  // Written through the link: Windsurf's path is still the link, and b is off there too, not gone.
  EXPECT_TRUE(fs::is_symlink(windsurf));
  EXPECT_EQ(home.read(".cursor/mcp.json").find("\"b\""), std::string::npos);
  found = declarations();
  ASSERT_TRUE(found.contains("Cursor") && found.contains("Windsurf"));
  EXPECT_TRUE(found.at("Cursor").turnedOff);
  EXPECT_TRUE(found.at("Windsurf").turnedOff);

  // Turned on from the other agent's switch: back in the one file, gone from both stores.
  const SwitchPlan on = plan({found.at("Windsurf")}, true);
  ASSERT_EQ(on.changes.size(), 1u);
  EXPECT_EQ(on.changes[0].agents, (std::vector<std::string>{"Windsurf", "Cursor"}));
  ASSERT_NO_FATAL_FAILURE(apply(on));
  EXPECT_EQ(home.read(".cursor/mcp.json"), kCursorFile);
  found = declarations();
  EXPECT_FALSE(found.at("Cursor").turnedOff);
  EXPECT_FALSE(found.at("Windsurf").turnedOff);
  for (const char* agent : {"Cursor", "Windsurf"}) {
    SCOPED_TRACE(agent);
    const std::string path = agent == std::string("Cursor") ? cursor.string() : windsurf.string();
    EXPECT_TRUE(ParkedStore::entries(agent, path, home.paths().parkedDir()).empty());
  }
}

TEST_F(SharedFileTest, EverySwitchOfBothAgentsIsOneChangeOfTheFile) {
  linkWindsurf();
  const std::map<std::string, ServerConfig> found = declarations();
  const std::vector<ServerConfig> both = {found.at("Windsurf"), found.at("Cursor")};

  const SwitchPlan off = plan(both, false);
  ASSERT_EQ(off.changes.size(), 1u);
  EXPECT_EQ(off.changes[0].agents, (std::vector<std::string>{"Windsurf", "Cursor"}));
  EXPECT_EQ(off.changes[0].parked.size(), 2u);

  SwitchPlan filter = FilterPlanner::plan(
      "b", both, true, "/opt/torvik/torvik-mcp", home.paths().filterDir(), home.paths().parkedDir(),
      [](const std::string&) { return true; }, {}, SwitchPlanner::readText);
  SharedFile::nameEveryReader(filter, readers(), home.paths().parkedDir());
  ASSERT_TRUE(filter.problems.empty()) << filter.problems.front();
  ASSERT_EQ(filter.changes.size(), 1u);
  EXPECT_EQ(filter.changes[0].agents, (std::vector<std::string>{"Windsurf", "Cursor"}));
  ASSERT_NO_FATAL_FAILURE(apply(filter));
  EXPECT_NE(home.read(".cursor/mcp.json").find("torvik-mcp"), std::string::npos);
}

TEST_F(SharedFileTest, ASwitchThatWouldPartOrLoseWhatTheOtherAgentHasIsRefused) {
  struct Case {
    const char* name;
    std::function<void(SharedFileTest&)> arrange;
    std::string problem;
  };
  const Case cases[] = {
      {"Windsurf's config is a second name of Cursor's file",
       [](SharedFileTest& t) { ASSERT_EQ(::link(t.cursor.c_str(), t.windsurf.c_str()), 0); },
       "Cursor: its file is also Windsurf's config, under a second name (a hard link). torvik replaces a "
       "file "
       "whole when it writes it, which would part the two, so it is left alone."},
      {"torvik keeps another b turned off for Windsurf",
       [](SharedFileTest& t) {
         t.linkWindsurf();
         ParkedEdit kept{"Windsurf", t.windsurf.string(), "b", "{\"command\": \"other\"}", {}};
         ASSERT_TRUE(ParkedStore::add(kept, t.home.paths().parkedDir(), {}));
       },
       "Cursor: torvik already keeps another b turned off for Windsurf, which reads this same file, so it is "
       "left alone."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    home.write(".cursor/mcp.json", kCursorFile);
    fs::remove_all(home.paths().parkedDir());
    fs::remove(windsurf);
    ASSERT_NO_FATAL_FAILURE(c.arrange(*this));
    const std::map<std::string, ServerConfig> found = declarations();
    const SwitchPlan off = plan({found.at("Cursor")}, false);
    EXPECT_TRUE(off.changes.empty());
    EXPECT_EQ(off.problems, std::vector<std::string>{c.problem});
  }
}

} // namespace
} // namespace torvik::shared_file_test

// The Connect pane's states of the agents: how an agent is found on this computer, and the
// numbered refreshes off the main thread of which only the latest lands.
#include "settings/ConnectStatuses.h"

#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::connect_statuses_test {
namespace {

using Status = AgentHost::Status;

// Tests two layers that decide what the Connect pane shows. AgentLookup derives an agent's status
// from files under a temporary home, a search path and application folders; ConnectStatuses runs
// that lookup as an executor job and hands the result to the loop. Nothing moves by itself:
// refresh() queues a job, the executor runs it, and the loop's runPending() lets the result land,
// so a test can rewrite the config or destroy the owner between any two steps.
const AgentHost& statusHostNamed(const std::string& id) {
  const AgentHost* host = AgentHost::withID(id);
  // A mistyped id stops the test with its name instead of a null dereference.
  if (host == nullptr) {
    throw std::runtime_error("no host " + id);
  }
  return *host;
}

/// A lookup over a temporary home, a search path of one folder and one application folder.
struct LookupHome {
  test::TempHome home;
  // Built from home's paths, so home has to stay declared above it: members are initialised in
  // declaration order.
  AgentLookup lookup{home.paths(), {(home.path() / "bin").string()}, {home.path() / "applications"}};

  void executable(const std::string& name) const {
    const auto path = home.write("bin/" + name, "#!/bin/sh\n");
    // The execute bit is what counts. The table below writes the same bin/codex without it and
    // expects notInstalled.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
};

TEST(ConnectStatuses, AnAgentIsThereByItsFileOrAnySignOfIt) {
  struct Case {
    const char* name;
    const char* host;
    std::function<void(const LookupHome&)> arrange;
    Status status;
  };
  // Any sign of the agent gives at least notConnected; only a torvik entry in its config lifts
  // that to connected or turnedOff. The unreadable config is made by creating a folder at the
  // file's path, which fails to read as a file even for a user whom permission bits don't stop.
  const Case cases[] = {
      {"nothing at all", "cursor", [](const LookupHome&) {}, Status::notInstalled},
      {"the config file without the entry", "cursor",
       [](const LookupHome& h) { h.home.write(".cursor/mcp.json", R"({"mcpServers":{}})"); },
       Status::notConnected},
      {"an unreadable config file still shows the agent", "cursor",
       [](const LookupHome& h) { std::filesystem::create_directories(h.home.path() / ".cursor/mcp.json"); },
       Status::notConnected},
      {"its config folder", "claude-desktop",
       [](const LookupHome& h) { std::filesystem::create_directories(h.home.path() / ".config/Claude"); },
       Status::notConnected},
      {"its command on the search path", "codex", [](const LookupHome& h) { h.executable("codex"); },
       Status::notConnected},
      {"a file of that name that is not executable", "codex",
       [](const LookupHome& h) { h.home.write("bin/codex", "x"); }, Status::notInstalled},
      {"its desktop entry", "vscode",
       [](const LookupHome& h) { h.home.write("applications/code.desktop", "x"); }, Status::notConnected},
      {"connected", "codex",
       [](const LookupHome& h) {
         h.home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\n");
       },
       Status::connected},
      {"turned off", "codex",
       [](const LookupHome& h) {
         // Same entry as the case before plus enabled = false, so that key alone makes the
         // difference between connected and turnedOff.
         h.home.write(".codex/config.toml", "[mcp_servers.torvik]\ncommand = \"x\"\nenabled = false\n");
       },
       Status::turnedOff},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh home for each case, or the files of one case would count as signs of an agent in the
    // next.
    LookupHome h;
    c.arrange(h);
    EXPECT_EQ(h.lookup.status(statusHostNamed(c.host)), c.status);
  }
}

TEST(ConnectStatuses, TheEnvironmentGivesTheSearchPathAndApplicationFolders) {
  const test::TempHome home;
  const AgentLookup lookup = AgentLookup::forEnvironment(
      home.paths(), {{"PATH", "/usr/local/bin::/usr/bin"}, {"XDG_DATA_DIRS", "/usr/share:relative"}});
  // The empty element between the two colons is dropped. A shell would take it as the current
  // folder, so keeping it would make the answer depend on where the program was started.
  EXPECT_EQ(lookup.searchPath, (std::vector<std::string>{"/usr/local/bin", "/usr/bin"}));
  // The home's own folder comes first although XDG_DATA_DIRS doesn't name it. "/usr/share" gains
  // "/applications", and the entry "relative" is left out because it isn't an absolute path.
  EXPECT_EQ(lookup.applicationFolders,
            (std::vector<std::filesystem::path>{home.path() / ".local/share/applications",
                                                "/usr/share/applications"}));
}

/// The refresher over a virtual loop and a manual executor, with a home that holds a Cursor
/// config the test rewrites between reads.
struct RefreshKit {
  test::FakeLoop loop;
  test::ManualExecutor executor;
  test::TempHome home;
  // Declared after the loop, executor and home it uses, so it is destroyed before them. The search
  // path and application folders are empty, which keeps programs installed on the test machine
  // from changing the answer.
  ConnectStatuses statuses{loop, executor, AgentLookup{home.paths(), {}, {}}, {statusHostNamed("cursor")}};
  int landed = 0;

  RefreshKit() {
    // The callback holds this, so a kit must stay where it was built and not be copied or moved.
    statuses.changed().connect([this] { ++landed; });
  }
  void cursorConfig(bool withEntry) const {
    // Both texts are valid JSON and differ only in the torvik entry, so the status alone tells
    // which version a read saw: connected with it, notConnected without.
    home.write(".cursor/mcp.json", withEntry ? R"({"mcpServers":{"torvik":{}}})" : R"({"mcpServers":{}})");
  }
};

TEST(ConnectStatuses, NothingIsKnownUntilTheFirstReadLandsOnTheLoop) {
  RefreshKit kit;
  kit.cursorConfig(true);
  kit.statuses.refresh();
  // An empty optional means "not known yet", which differs from Status::notInstalled, a real
  // answer.
  EXPECT_FALSE(kit.statuses.status("cursor").has_value()) << "the read runs off the main thread";
  kit.executor.runAll();
  EXPECT_FALSE(kit.statuses.status("cursor").has_value()) << "and lands only on the loop";
  kit.loop.runPending();
  EXPECT_EQ(kit.statuses.status("cursor"), Status::connected);
  EXPECT_EQ(kit.landed, 1);
}

TEST(ConnectStatuses, OnlyTheLatestRefreshLandsWhateverOrderTheReadsEndIn) {
  RefreshKit kit;
  kit.cursorConfig(false);
  kit.statuses.refresh(); // reads the old file
  kit.cursorConfig(true);
  kit.statuses.refresh(); // started after the edit
  // An ASSERT, because the steps below rely on exactly one job per refresh, run oldest first.
  ASSERT_EQ(kit.executor.queued(), 2u);

  // The earlier read was asked to stop; even when it runs to the end, it must not land.
  kit.executor.runOne();
  kit.loop.runPending();
  // The file already holds the entry when this job runs, so checking for a particular status could
  // mislead. Having no value at all shows that the result was dropped, whatever it read.
  EXPECT_FALSE(kit.statuses.status("cursor").has_value());
  kit.executor.runOne();
  kit.loop.runPending();
  EXPECT_EQ(kit.statuses.status("cursor"), Status::connected);
  EXPECT_EQ(kit.landed, 1);
}

/// Runs the newest job first, so that an older read ends after a newer one.
class NewestFirstExecutor final : public Executor {
public:
  void submit(std::function<void()> job) override { m_jobs.push_back(std::move(job)); }
  bool runNewest() {
    if (m_jobs.empty()) {
      return false;
    }
    // The job is taken out of the list before it runs, so a job that submits another can't
    // invalidate it by growing the vector.
    auto job = std::move(m_jobs.back());
    m_jobs.pop_back();
    job();
    return true;
  }

private:
  std::vector<std::function<void()>> m_jobs;
};

TEST(ConnectStatuses, AnOlderReadThatEndsLastDoesNotReplaceANewerAnswer) {
  test::FakeLoop loop;
  NewestFirstExecutor executor;
  test::TempHome home;
  ConnectStatuses statuses(loop, executor, AgentLookup{home.paths(), {}, {}}, {statusHostNamed("cursor")});
  home.write(".cursor/mcp.json", R"({"mcpServers":{"torvik":{}}})");
  statuses.refresh();
  statuses.refresh();

  // Runs the job of the second refresh; the first one's stays queued.
  executor.runNewest();
  loop.runPending();
  EXPECT_EQ(statuses.status("cursor"), Status::connected);

  // Without this edit both reads would give connected, and a late result that wrongly landed would
  // go unnoticed.
  home.write(".cursor/mcp.json", R"({"mcpServers":{}})");
  executor.runNewest();
  loop.runPending();
  EXPECT_EQ(statuses.status("cursor"), Status::connected) << "the older read came last and is dropped";

  statuses.refresh();
  executor.runNewest();
  loop.runPending();
  EXPECT_EQ(statuses.status("cursor"), Status::notConnected) << "a new refresh reads the file again";
}

TEST(ConnectStatuses, AReadOfAGonePaneIsDropped) {
  test::FakeLoop loop;
  test::ManualExecutor executor;
  test::TempHome home;
  // On the heap so that it can be destroyed while the loop and executor live on.
  auto statuses = std::make_unique<ConnectStatuses>(loop, executor, AgentLookup{home.paths(), {}, {}});
  statuses->refresh();
  statuses.reset();
  // The job outlives its owner in the executor, so neither the job nor what it posts may touch the
  // owner. There is no value to check: the test passes by getting through both calls.
  executor.runAll();
  loop.runPending(); // must not reach the freed object
}

} // namespace
} // namespace torvik::connect_statuses_test

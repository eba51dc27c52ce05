// The engine's switch entry points on virtual time: which entries a plan takes part in, what a
// confirmed write brings up to date (and that its reload waits for a running check), demo mode,
// and the hidden tools with their counts.
#include "EngineTestKit.h"
#include "discovery/ConfigDiscovery.h"
#include "engine/HealthMonitor.h"
#include "engine/SnapshotWriter.h"
#include "switches/ToolFilter.h"

#include <gtest/gtest.h>

namespace torvik::health_monitor_switches_test {
namespace {

using test::EngineKit;
using test::healthy;
using HiddenToolMap = HealthMonitor::HiddenToolMap;

const std::string kCodexFile = ".codex/config.toml";
const std::string kGrokFile = ".grok/config.toml";
const std::string kCodex = "[mcp_servers.github]\ncommand = \"npx\"\nenabled = true\n";
const std::string kGrok = "[mcp_servers.GitHub]\ncommand = \"npx\"\nenabled = true\n";

/// Counts the engine's requests to publish its state, in the kit's log.
class LoggingWriter final : public SnapshotWriter {
public:
  explicit LoggingWriter(std::vector<std::string>& log) : m_log(log) {}
  void scheduleWrite() override { m_log.push_back("status"); }
  void setOnWrite(std::function<void(std::optional<std::string>)>) override {}

private:
  std::vector<std::string>& m_log;
};

/// The engine over the kit, discovering the agents' real files in the kit's home (and the kit's
/// made-up entries), with a file
/// reader that counts its reads and a fixed answer to whether an agent's app runs.
class SwitchesKit : public EngineKit {
public:
  SwitchesKit() {
    MonitorOperations ops = operations();
    ops.discover = [this](std::stop_token) {
      ++discoveries;
      // Which check the discovery belongs to: a full check, or a check of one name or a reload.
      log.push_back(engine->probeTaskIsFullCycle() ? "discover (full check)" : "discover");
      ParsedFileCache cache;
      ConfigList found = ConfigDiscovery::discover(home.paths(), cache);
      found.insert(found.end(), discovered.begin(), discovered.end());
      return found;
    };
    HealthMonitor& made = make(std::move(ops));
    SwitchOperations& switches = made.switchOperations();
    switches.read = [this](const std::string& path) {
      ++reads;
      return SwitchPlanner::readText(path);
    };
    switches.runningPrograms = [] { return std::vector<std::string>(); };
    switches.helper = "/opt/torvik/torvik-mcp";
    switches.helperIsUsable = [](const std::string&) { return true; };
    made.setStatusWriter(std::make_shared<LoggingWriter>(log));
  }

  HealthMonitor& monitor() { return *engine; }

  std::string id(const std::string& label, const std::string& name) const {
    for (const ServerSnapshot& snapshot : engine->servers()) {
      if (snapshot.config.source.label == label && snapshot.config.name == name) {
        return snapshot.config.id;
      }
    }
    ADD_FAILURE() << "no entry " << label << " " << name;
    return {};
  }

  /// Applies the plan and runs everything to its end; the outcome, and the log as it stood when
  /// the engine handed the outcome back.
  SwitchWriter::Outcome apply(const SwitchPlan& plan) {
    std::optional<SwitchWriter::Outcome> outcome;
    engine->applySwitch(plan, [this, &outcome](SwitchWriter::Outcome result) {
      outcome = std::move(result);
      logWhenDone = log;
    });
    settle();
    EXPECT_TRUE(outcome.has_value()) << "the outcome never came back";
    return outcome.value_or(SwitchWriter::Outcome{});
  }

  /// Starts with one Codex server "github" and plans to turn it off.
  SwitchPlan startAndPlanCodexOff() {
    home.write(kCodexFile, kCodex);
    startAndSettle();
    SwitchPlan plan = engine->switchPlan("github", std::nullopt, false);
    EXPECT_EQ(plan.changes.size(), 1u);
    return plan;
  }

  int reads = 0;
  std::vector<std::string> logWhenDone;
};

std::vector<std::string> after(const std::vector<std::string>& log, std::size_t from) {
  return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
}

/// The discoveries and probes of the log from `from` on, without the requests to publish.
std::vector<std::string> checksAfter(const std::vector<std::string>& log, std::size_t from) {
  std::vector<std::string> checks;
  for (const std::string& line : after(log, from)) {
    if (line != "status") {
      checks.push_back(line);
    }
  }
  return checks;
}

TEST(HealthMonitorSwitchPlans, TakeTheEntriesOfTheServerWhateverItsNameLooksLike) {
  SwitchesKit kit;
  kit.home.write(kCodexFile, kCodex);
  kit.home.write(kGrokFile, kGrok);
  kit.startAndSettle();
  HealthMonitor& engine = kit.monitor();

  const SwitchPlan everywhere = engine.switchPlan("git-hub", std::nullopt, false);
  ASSERT_EQ(everywhere.changes.size(), 2u);
  EXPECT_EQ(everywhere.server, "git-hub");
  EXPECT_EQ(everywhere.changes[0].after, "[mcp_servers.github]\ncommand = \"npx\"\nenabled = false\n");

  const SwitchPlan one = engine.switchPlan("GitHub", std::set<std::string>{kit.id("Grok", "GitHub")}, false);
  ASSERT_EQ(one.changes.size(), 1u);
  EXPECT_EQ(one.changes[0].path, (kit.home.path() / kGrokFile).string());

  // The filter has no entry choice and these agents no servers key: nothing to plan, nothing read.
  const SwitchPlan filter = engine.filterPlan("github", true);
  EXPECT_TRUE(filter.changes.empty());
  EXPECT_TRUE(filter.problems.empty());
}

TEST(HealthMonitorSwitchPlans, LeaveAnEntryOfAFileAwaitingTheUsersOKOutOfPlansButReadItsHiddenTools) {
  SwitchesKit kit;
  // A Claude Code server in a project file of its own that the walk found and the user has not
  // allowed yet.
  ServerConfig scanned = test::entry("github", "npx", "Code", (kit.home.path() / "work/mcp.json").string());
  scanned.id = "scan:" + scanned.source.path + ":github";
  kit.discovered = {scanned};
  kit.startAndSettle();
  HealthMonitor& engine = kit.monitor();
  ASSERT_EQ(engine.servers().size(), 1u);
  ASSERT_TRUE(engine.servers()[0].awaitingFileOK);
  const std::string id = engine.servers()[0].config.id;

  EXPECT_TRUE(engine.switchPlan("github", std::nullopt, false).changes.empty());
  EXPECT_TRUE(engine.toolPlan("github", std::nullopt, {"create_issue"}, {}).changes.empty());
  // Read all the same: never checked, it has no tools yet, but its list is there to read.
  EXPECT_EQ(engine.hiddenTools("github"), (HiddenToolMap{{id, {}}}));
}

TEST(HealthMonitorSwitchPlans, FilterPlansTakeTheHelperAndTheFilterFolder) {
  SwitchesKit kit;
  kit.home.write(".cursor/mcp.json", "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n");
  kit.startAndSettle();
  const SwitchPlan plan = kit.monitor().filterPlan("github", true);
  ASSERT_EQ(plan.changes.size(), 1u);
  const std::string hideFile = ToolFilter::hideFile("Cursor", "github", kit.home.paths().filterDir());
  EXPECT_NE(plan.changes[0].after.find("\"command\": \"/opt/torvik/torvik-mcp\""), std::string::npos);
  EXPECT_NE(plan.changes[0].after.find(hideFile), std::string::npos) << plan.changes[0].after;

  kit.monitor().switchOperations().helperIsUsable = [](const std::string&) { return false; };
  EXPECT_EQ(kit.monitor().filterPlan("github", true).problems,
            std::vector<std::string>{FilterPlanner::kTemporaryCopyProblem});
}

TEST(HealthMonitorSwitchPlans, NameEveryAgentWhoseFileTheyWriteThroughALink) {
  SwitchesKit kit;
  kit.home.write(".cursor/mcp.json", "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n");
  std::filesystem::create_directories(kit.home.path() / ".codeium/windsurf");
  std::filesystem::create_symlink(kit.home.path() / ".cursor/mcp.json",
                                  kit.home.path() / ".codeium/windsurf/mcp_config.json");
  kit.startAndSettle();
  HealthMonitor& engine = kit.monitor();
  const std::vector<std::string> both = {"Cursor", "Windsurf"};

  const SwitchPlan off =
      engine.switchPlan("github", std::set<std::string>{kit.id("Cursor", "github")}, false);
  ASSERT_EQ(off.changes.size(), 1u);
  EXPECT_EQ(off.changes[0].agents, both);
  EXPECT_EQ(engine.filterPlan("github", true).changes.at(0).agents, both);

  ASSERT_FALSE(kit.apply(off).error);
  for (const ServerSnapshot& snapshot : engine.servers()) {
    EXPECT_TRUE(snapshot.config.turnedOff) << snapshot.config.id;
  }
  EXPECT_EQ(engine.servers().size(), 2u) << "the server is off for both agents, gone for neither";
}

TEST(HealthMonitorSwitchPlans, WordByTheRunningProgramsReadInTheBackground) {
  std::vector<std::string> programs = {"/opt/Cursor/cursor"};
  int programReads = 0;
  SwitchesKit kit;
  kit.monitor().switchOperations().runningPrograms = [&] {
    ++programReads;
    return programs;
  };
  kit.home.write(".cursor/mcp.json", "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n");
  const auto when = [&] {
    const SwitchPlan plan = kit.monitor().switchPlan("github", std::nullopt, false);
    return plan.changes.empty() ? std::string("no change") : plan.changes[0].when;
  };
  kit.startAndSettle();
  const int reads = programReads;
  EXPECT_GT(reads, 0) << "the check read the running programs";
  EXPECT_EQ(when(), "Cursor is open: off after it reopens");
  EXPECT_EQ(kit.monitor().filterPlan("github", true).changes.at(0).when,
            "Cursor is open: filtered after it reopens");
  EXPECT_EQ(programReads, reads) << "making a plan reads no process";

  // Cursor quits: plans keep the last answer until the next read, which waits for the worker.
  programs.clear();
  kit.monitor().refreshHiddenTools();
  EXPECT_EQ(when(), "Cursor is open: off after it reopens");
  EXPECT_EQ(programReads, reads);
  kit.settle();
  EXPECT_EQ(programReads, reads + 1);
  EXPECT_EQ(when(), "Off the next time Cursor opens");
}

TEST(HealthMonitorApplySwitch, BringsTheEngineUpToDateAsThePlanAsks) {
  struct Case {
    const char* name;
    bool startOff;
    bool turnOn;
    bool paused;
    std::vector<std::string> expected; ///< discoveries and probes after the write
  };
  const Case cases[] = {
      {"turned on: read again and checked", true, true, false, {"discover", "probe github"}},
      {"turned off: read again only", false, false, false, {"discover"}},
      {"paused and turned on: read again only", true, true, true, {"discover"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchesKit kit;
    kit.home.write(kCodexFile,
                   c.startOff ? "[mcp_servers.github]\ncommand = \"npx\"\nenabled = false\n" : kCodex);
    kit.startAndSettle();
    HealthMonitor& engine = kit.monitor();
    if (c.paused) {
      engine.setPaused(true, "github");
      kit.settle();
    }
    const SwitchPlan plan = engine.switchPlan("github", std::nullopt, c.turnOn);
    ASSERT_EQ(plan.changes.size(), 1u);
    const std::size_t before = kit.log.size();
    const SwitchWriter::Outcome outcome = kit.apply(plan);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.written, std::vector<std::string>{plan.changes[0].path});
    EXPECT_EQ(checksAfter(kit.logWhenDone, before), c.expected) << "before the outcome came back";
    ASSERT_EQ(engine.servers().size(), 1u);
    EXPECT_EQ(engine.servers()[0].config.turnedOff, !c.turnOn);
  }
}

TEST(HealthMonitorApplySwitch, AToolPlanThatWroteAsksForTheStatusOnceMoreAfterTheReload) {
  for (const bool changedMeanwhile : {false, true}) {
    SCOPED_TRACE(changedMeanwhile ? "the file changed meanwhile: nothing written" : "written");
    SwitchesKit kit;
    kit.home.write(kCodexFile, kCodex);
    kit.results["github"] = healthy({"search", "create_issue"});
    kit.startAndSettle();
    const SwitchPlan plan = kit.monitor().toolPlan("github", std::nullopt, {"search"}, {});
    ASSERT_EQ(plan.changes.size(), 1u);
    if (changedMeanwhile) {
      kit.home.write(kCodexFile, kCodex + "\n");
    }
    const std::size_t before = kit.log.size();
    const SwitchWriter::Outcome outcome = kit.apply(plan);
    EXPECT_EQ(outcome.written.empty(), changedMeanwhile);
    const std::vector<std::string> expected = changedMeanwhile
                                                  ? std::vector<std::string>{"discover"}
                                                  : std::vector<std::string>{"discover", "status"};
    EXPECT_EQ(after(kit.logWhenDone, before), expected);
  }
}

TEST(HealthMonitorApplySwitch, TheReloadAfterAWriteWaitsForTheRunningCheck) {
  SwitchesKit kit;
  const SwitchPlan plan = kit.startAndPlanCodexOff();
  ASSERT_EQ(plan.changes.size(), 1u);
  HealthMonitor& engine = kit.monitor();

  // A full check starts and reads the configs; the switch is written while it still runs.
  engine.refreshAll();
  kit.loop.runPending();
  ASSERT_TRUE(engine.probeTask());
  bool done = false;
  engine.applySwitch(plan, [&](const SwitchWriter::Outcome&) { done = true; });
  const std::size_t before = kit.log.size();
  ASSERT_TRUE(kit.executor.runOne()); // the check's discovery, which still sees the server on
  ASSERT_TRUE(kit.executor.runOne()); // the write
  kit.loop.runPending();
  EXPECT_EQ(after(kit.log, before), std::vector<std::string>{"discover (full check)"});

  kit.settle();
  EXPECT_TRUE(done);
  // The check ends with what it read; only then does the reload take the written file in, in a
  // turn of its own.
  EXPECT_EQ(checksAfter(kit.log, before),
            (std::vector<std::string>{"discover (full check)", "probe github", "discover"}));
  ASSERT_EQ(engine.servers().size(), 1u);
  EXPECT_TRUE(engine.servers()[0].config.turnedOff);
  EXPECT_FALSE(engine.probeTask());
}

TEST(HealthMonitorDemo, SwitchesWriteNothingAndHiddenToolsAreTheDemoMap) {
  SwitchesKit kit;
  const SwitchPlan plan = kit.startAndPlanCodexOff();
  ASSERT_EQ(plan.changes.size(), 1u);
  HealthMonitor& engine = kit.monitor();
  const std::string id = kit.id("Codex", "github");
  const HiddenToolMap demo = {{id, {"search"}}, {"reg:Cursor:other", {"x"}}};
  engine.setSwitchesEnabled(false);
  engine.setDemoHiddenTools(demo);

  const std::size_t before = kit.log.size();
  bool done = false;
  engine.applySwitch(plan, [&](const SwitchWriter::Outcome& outcome) {
    done = true;
    EXPECT_TRUE(outcome.written.empty());
    EXPECT_EQ(outcome.error, SwitchWriter::WriteError::failed(""));
  });
  EXPECT_TRUE(done) << "at once";
  EXPECT_EQ(kit.executor.queued(), 0u);
  kit.settle();
  EXPECT_EQ(kit.home.read(kCodexFile), kCodex);
  EXPECT_EQ(after(kit.log, before), std::vector<std::string>{});

  const int reads = kit.reads;
  EXPECT_EQ(engine.refreshHiddenTools(), nullptr);
  EXPECT_EQ(engine.hiddenToolsByConfig(), demo);
  EXPECT_EQ(engine.hiddenTools("github"), (HiddenToolMap{{id, {"search"}}}));
  kit.settle();
  EXPECT_EQ(kit.reads, reads) << "no file is read";
}

TEST(HealthMonitorHiddenTools, OnlyTheLatestReadIsStored) {
  SwitchesKit kit;
  kit.home.write(kCodexFile, kCodex);
  kit.results["github"] = healthy({"search", "create_issue"});
  kit.startAndSettle();
  HealthMonitor& engine = kit.monitor();
  const std::string id = kit.id("Codex", "github");
  ASSERT_EQ(engine.hiddenToolsByConfig(), (HiddenToolMap{{id, {}}}));

  // Each read sees the file as it is when it runs: the first one an older text than the second.
  int stored = 0;
  engine.changed().connect(
      [&](MonitorField field) { stored += field == MonitorField::hiddenToolsByConfig ? 1 : 0; });
  const std::string first = "[mcp_servers.github]\ncommand = \"npx\"\ndisabled_tools = [\"search\"]\n";
  const std::string second = "[mcp_servers.github]\ncommand = \"npx\"\ndisabled_tools = [\"create_issue\"]\n";
  std::vector<std::string> texts = {first, second};
  engine.switchOperations().read = [&](const std::string&) -> std::optional<std::string> {
    std::string text = texts.front();
    if (texts.size() > 1) {
      texts.erase(texts.begin());
    }
    return text;
  };
  const std::shared_ptr<LoopTask> older = engine.refreshHiddenTools();
  const std::shared_ptr<LoopTask> newer = engine.refreshHiddenTools();
  EXPECT_TRUE(older->isCancelled());
  kit.settle();
  EXPECT_TRUE(older->isFinished());
  EXPECT_TRUE(newer->isFinished());
  EXPECT_EQ(engine.hiddenToolsByConfig(), (HiddenToolMap{{id, {"create_issue"}}}));
  EXPECT_EQ(stored, 1);
}

// A tool shown again by hand (or by the agent itself) in a watched file that adds no server: the
// watcher's re-read brings the hidden tools up to date, so an ask to show it is judged on the file
// as it is, not on the read of the last check.
TEST(HealthMonitorHiddenTools, AWatchedFileChangeReadsThemAgainWhenNothingIsNew) {
  SwitchesKit kit;
  kit.home.write(kCodexFile, "[mcp_servers.github]\ncommand = \"npx\"\ndisabled_tools = [\"search\"]\n");
  kit.results["github"] = healthy({"search", "create_issue"});
  kit.startAndSettle();
  HealthMonitor& engine = kit.monitor();
  engine.operations().readWatchedFiles = [&kit](const std::vector<std::string>&, std::stop_token) {
    ParsedFileCache cache;
    return ConfigDiscovery::discover(kit.home.paths(), cache);
  };
  const std::string id = kit.id("Codex", "github");
  ASSERT_EQ(engine.hiddenToolsByConfig(), (HiddenToolMap{{id, {"search"}}}));

  kit.home.write(kCodexFile, kCodex);
  kit.probes.clear();
  engine.configFilesChanged();
  kit.settle();
  EXPECT_TRUE(kit.probes.empty()) << "no server is new: nothing is checked";
  EXPECT_EQ(engine.hiddenToolsByConfig(), (HiddenToolMap{{id, {}}}));
  EXPECT_EQ(engine.hiddenToolCount("github", std::nullopt), 0);
}

TEST(HealthMonitorHiddenTools, AToolCountsOnlyWhereEveryEntryWithAListHidesIt) {
  SwitchesKit kit;
  kit.home.write(".claude.json", "{\"mcpServers\": {\"github\": {\"command\": \"npx\"}}}\n");
  kit.home.write(".claude/settings.json", "{\"permissions\": {\"deny\": [\"mcp__github__search\"]}}\n");
  kit.home.write(kCodexFile, kCodex);
  kit.home.write(".cursor/mcp.json", "{\"mcpServers\": {\"quiet\": {\"command\": \"npx\"}}}\n");
  kit.results["github"] = healthy({"search", "create_issue"});
  kit.results["quiet"] = healthy({"a"});
  kit.startAndSettle();
  HealthMonitor& engine = kit.monitor();
  const std::string claude = kit.id("Code", "github");
  const std::string codex = kit.id("Codex", "github");
  ASSERT_EQ(engine.hiddenToolsByConfig(), (HiddenToolMap{{claude, {"search"}}, {codex, {}}}));

  EXPECT_EQ(engine.hiddenToolCount("github", std::nullopt), 0) << "Codex still offers it";
  EXPECT_EQ(engine.hiddenToolCount("github", std::set<std::string>{claude}), 1);
  EXPECT_EQ(engine.hiddenToolCount("quiet", std::nullopt), 0) << "no entry keeps a list";
  EXPECT_EQ(engine.hiddenToolCount("missing", std::nullopt), 0);
  EXPECT_EQ(engine.hiddenToolsInUse(), 0);

  // Codex hides it too: the server row counts it, and so does the total.
  kit.home.write(kCodexFile, "[mcp_servers.github]\ncommand = \"npx\"\nenabled = true\ndisabled_tools = "
                             "[\"search\"]\n");
  engine.refreshHiddenTools();
  kit.settle();
  EXPECT_EQ(engine.hiddenToolCount("github", std::nullopt), 1);
  EXPECT_EQ(engine.hiddenToolsInUse(), 1);

  // A server the user hid has no tools in use.
  engine.setHidden(true, "github");
  EXPECT_EQ(engine.hiddenToolsInUse(), 0);
}

} // namespace
} // namespace torvik::health_monitor_switches_test

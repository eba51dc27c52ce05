// The whole ask loop without a user interface, over real processes in a temporary home: the
// engine checks real configs and the status writer publishes them; the official MCP client reads
// them through the real torvik-mcp and files an ask; the ask center notices it and the notifier
// announces it; a yes plans and applies the switch; torvik-mcp then reports the outcome.

#include "TorvikMcpHarness.h"
#include "engine/HealthMonitor.h"
#include "engine/LiveOperations.h"
#include "engine/SwitchOperations.h"
#include "exchange/AskAnswers.h"
#include "exchange/AskCenter.h"
#include "exchange/AskNotifier.h"
#include "exchange/AskText.h"
#include "exchange/EngineStatus.h"
#include "exchange/StatusWriter.h"
#include "exchange/WidgetSnapshotWriter.h"
#include "model/AppGroup.h"
#include "model/AppPreferences.h"
#include "platform/FileIO.h"
#include "platform/MemoryDefaults.h"
#include "platform/UUID.h"
#include "platform/WorkerPool.h"
#include "probe/CurlHTTPClient.h"
#include "probe/YulSource.h"
#include "status/AskBox.h"
#include "status/TorvikStatus.h"
#include "support/ProbeTestServices.h"
#include "support/RealLoop.h"
#include "support/TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace torvik::ask_loop_e2e_test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

const std::filesystem::path kNodeModules = TORVIK_E2E_NODE_MODULES;

struct CountingReloader final : WidgetReloader {
  int reloads = 0;
  void reloadAllTimelines() override { ++reloads; }
};

struct RecordedNotifications final : DesktopNotifications {
  std::vector<Notification> posted;
  std::vector<std::vector<std::string>> removed;
  void post(const Notification& notification, OnClick) override { posted.push_back(notification); }
  void remove(const std::vector<std::string>& ids) override { removed.push_back(ids); }
};

// The application without its user interface: the engine over the real layers, the status
// writer, the ask center and the notifier, wired as the app shell wires them.
struct App {
  App()
      : services(home.path()),
        defaults(std::make_shared<MemoryDefaults>()), live{home.paths(),   services.processes,
                                                           services.shell, http,
                                                           services.clock, access,
                                                           &teardowns,     20s} {
    defaults->set(AppPreferences::Keys::kProbeInterval, 0); // no timer: the test runs the cycles
  }

  void start() {
    HealthMonitor::Services engineServices{loop, pool, defaults, home.paths(),
                                           GroupingServices{services.processes.resolver, {}}};
    engine = std::make_unique<HealthMonitor>(std::move(engineServices), liveOperations(live));
    engine->switchOperations() = SwitchOperations::live();
    center = std::make_unique<AskCenter>(loop, home.paths().asksDir(), home.paths().asksAnsweredFile());
    notifier = std::make_unique<AskNotifier>(
        loop, notifications, [this](const std::string& server) -> std::optional<std::vector<std::string>> {
          auto known = AskText::knownSecrets(engine->servers(), server);
          if (!known && engine->hasCompletedFirstPass()) {
            return std::vector<std::string>{};
          }
          return known;
        });
    engine->changed().connect([this](MonitorField field) {
      if (field == MonitorField::servers || field == MonitorField::hasCompletedFirstPass) {
        notifier->entriesRead();
      }
    });
    engine->operations().askRecords = [this] { return center->records(); };
    center->onChange = [this] { engine->statusDidChange(); };
    center->onNew = [this](const std::vector<AgentAsk>& asks) { notifier->post(asks); };
    center->onGone = [this](const std::vector<std::string>& ids) { notifier->remove(ids); };
    writer = std::make_shared<StatusWriter>(loop, pool, home.paths().statusFile().parent_path(), [this] {
      return std::optional(
          EngineStatus::snapshot(*engine, statusSources(), std::chrono::system_clock::now()));
    });
    engine->setStatusWriter(writer);
    widgets = std::make_shared<WidgetSnapshotWriter>(
        loop, pool, AppGroup::containerURL(home.paths()),
        [this] {
          return std::optional(
              EngineStatus::widgetSnapshot(*engine, statusSources(), std::chrono::system_clock::now()));
        },
        reloader);
    engine->setWidgetSnapshotWriter(widgets);
    center->start();
    engine->start();
  }

  EngineStatus::Sources statusSources() {
    return EngineStatus::sourcesOf(*engine, defaults.get(), static_cast<int32_t>(::getpid()), "0.1.0");
  }
  std::optional<TorvikStatus> statusOnDisk() const {
    auto text = FileIO::readRegularFile(home.paths().statusFile());
    if (!text) {
      return std::nullopt;
    }
    auto decoded = TorvikStatus::decode(*text);
    return decoded ? std::optional<TorvikStatus>(*decoded) : std::nullopt;
  }
  bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, 180s); }
  /// The texts of the tools called through the real torvik-mcp by the official client.
  std::vector<std::string> callTools(const nlohmann::json& calls) {
    const std::string output = e2e::runClient("tool-calls.mjs", {e2e::torvikMcp().string(), calls.dump()},
                                              e2e::environmentWith({{"HOME", home.path().string()}}));
    return nlohmann::json::parse(output).get<std::vector<std::string>>();
  }

  test::TempHome home;
  test::ProbeTestServices services;
  WorkerPool teardowns{6, "torvik.teardown"};
  CurlHTTPClient http;
  YulSource::AccessFlag access;
  std::shared_ptr<MemoryDefaults> defaults;
  LiveServices live;
  RecordedNotifications notifications;
  test::RealLoop loop;
  WorkerPool pool{8, "torvik.engine"};
  std::unique_ptr<HealthMonitor> engine;
  std::unique_ptr<AskCenter> center;
  std::unique_ptr<AskNotifier> notifier;
  std::shared_ptr<StatusWriter> writer;
  CountingReloader reloader;
  std::shared_ptr<WidgetSnapshotWriter> widgets;
};

std::string everything() {
  return (kNodeModules / "@modelcontextprotocol/server-everything/dist/index.js").string();
}

TEST(AskLoopE2E, AnAgentAsksTheUserSaysYesAndTorvikMcpReportsTheSwitch) {
  App app;
  // A value of the entry that no shape gives away, which the agent quotes in its reason.
  const std::string token = "maple-harbor-63";
  const nlohmann::json claude = {
      {"mcpServers",
       {{"everything",
         {{"command", "node"}, {"args", {everything(), "stdio"}}, {"env", {{"EVERYTHING_TOKEN", token}}}}}}}};
  app.home.write(".claude.json", claude.dump(2));
  // Claude Code's settings, where its tool deny rules go.
  app.home.write(".claude/settings.json", "{\n  \"permissions\": {\n    \"deny\": []\n  }\n}\n");
  const nlohmann::json cursor = {{"mcpServers",
                                  {{"everything", {{"command", "node"}, {"args", {everything(), "stdio"}}}},
                                   {"missing", {{"command", "torvik-e2e-no-such-command"}}}}}};
  app.home.write(".cursor/mcp.json", cursor.dump(2));
  app.start();

  ASSERT_TRUE(app.runUntil([&] {
    const auto status = app.statusOnDisk();
    return status && status->firstCheckDone && !status->checking;
  })) << "status.json is written once the first check is done";

  // The widgets got their summary too, and one reload for it.
  ASSERT_TRUE(app.runUntil([&] { return app.reloader.reloads >= 1; }));
  const auto widgetFile =
      FileIO::readRegularFile(*AppGroup::containerURL(app.home.paths()) / "widget-status.json");
  ASSERT_TRUE(widgetFile.has_value());
  const auto widget = TorvikWidgetSnapshot::decode(*widgetFile);
  ASSERT_TRUE(widget.has_value());
  EXPECT_EQ(widget->totalServers, 2);
  ASSERT_EQ(widget->problems.size(), 1u);
  EXPECT_EQ(widget->problems[0].name, "missing");
  EXPECT_EQ(widget->problems[0].status, "not answering");

  const auto seen = app.callTools(nlohmann::json::array({
      {{"name", "torvik_status"}},
      {{"name", "torvik_problems"}},
      {{"name", "torvik_ask"},
       {"arguments",
        {{"server", "everything"},
         {"action", "hide_tool"},
         {"tool", "echo"},
         {"reason", "never used in 30 days, and it printed " + token + " twice"}}}},
  }));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_THAT(seen[0], HasSubstr("2 servers"));
  EXPECT_THAT(seen[1], HasSubstr("missing"));
  EXPECT_THAT(seen[1], HasSubstr("broken"));
  EXPECT_THAT(seen[1], ::testing::Not(HasSubstr("everything"))) << "a healthy server is no problem";
  EXPECT_THAT(seen[2], HasSubstr("Asked"));

  ASSERT_TRUE(app.runUntil([&] { return !app.center->waiting().empty(); }))
      << "the folder watch noticed the ask";
  ASSERT_EQ(app.notifications.posted.size(), 1u);
  EXPECT_THAT(app.notifications.posted[0].body, HasSubstr("asks to hide echo in everything"));
  EXPECT_THAT(app.notifications.posted[0].body, HasSubstr("it printed \u2022\u2022\u2022\u2022 twice"));
  const AgentAsk ask = app.center->waiting().front();
  EXPECT_EQ(ask.tool, "echo");
  // The card and the ask window show the reason masked the same way.
  const std::string shown =
      AskText::quotedReason(ask, AskText::knownSecrets(app.engine->servers(), ask.server).value());
  EXPECT_THAT(shown, HasSubstr("it printed \u2022\u2022\u2022\u2022 twice"));
  for (const auto& posted : app.notifications.posted) {
    EXPECT_EQ(posted.body.find(token), std::string::npos) << posted.body;
  }

  // The ask is published in the status file, where torvik_switches reads it.
  ASSERT_TRUE(app.runUntil([&] {
    const auto status = app.statusOnDisk();
    return status && status->asks && !status->asks->empty();
  }));
  const auto switches = app.callTools(nlohmann::json::array({{{"name", "torvik_switches"}}}));
  EXPECT_THAT(switches.at(0), HasSubstr("waiting for the user's answer. id " + ask.id));

  // The user says yes: the ask is checked against the engine now, and its switch planned for
  // both agents that declare the server.
  const std::string settingsBefore = app.home.read(".claude/settings.json");
  AskAnswers answers(*app.center, AskEngine::of(*app.engine));
  const AskAnswers::Yes yes = answers.yes(ask.id);
  ASSERT_TRUE(std::holds_alternative<AskAnswers::Planned>(yes));
  const AskAnswers::Planned& planned = std::get<AskAnswers::Planned>(yes);
  EXPECT_TRUE(planned.plan.problems.empty()) << planned.plan.problems.front();
  ASSERT_EQ(planned.plan.changes.size(), 1u) << "Claude Code hides the tool; Cursor has no way to";

  std::optional<SwitchWriter::Outcome> outcome;
  answers.confirm(planned, [&outcome](SwitchWriter::Outcome o) { outcome = std::move(o); });
  ASSERT_TRUE(app.runUntil([&] { return outcome.has_value(); }));
  ASSERT_FALSE(outcome->error.has_value())
      << (outcome->error->kind == SwitchWriter::WriteError::Kind::fileChanged ? "changed: " : "failed: ")
      << outcome->error->path;
  EXPECT_EQ(outcome->written.size(), planned.plan.changes.size());
  EXPECT_NE(app.home.read(".claude/settings.json"), settingsBefore);
  EXPECT_THAT(app.home.read(".claude/settings.json"), HasSubstr("mcp__everything__echo"));
  ASSERT_TRUE(std::filesystem::exists(app.home.paths().backupsDir()));
  EXPECT_FALSE(std::filesystem::is_empty(app.home.paths().backupsDir())) << "the old file is backed up";
  EXPECT_TRUE(app.center->waiting().empty());
  EXPECT_EQ(app.notifications.removed, std::vector<std::vector<std::string>>{{ask.id}});

  // torvik-mcp reports the outcome and the hidden tool once the status file has them.
  ASSERT_TRUE(app.runUntil([&] {
    const auto status = app.statusOnDisk();
    if (!status || !status->asks || status->asks->empty() ||
        status->asks->front().state != AskRecord::State::done) {
      return false;
    }
    for (const auto& server : status->servers) {
      if (server.name == "everything" && server.hiddenTools) {
        return true;
      }
    }
    return false;
  })) << "the engine re-read the hidden tools after the write";
  const auto after = app.callTools(nlohmann::json::array({{{"name", "torvik_switches"}}}));
  EXPECT_THAT(after.at(0), HasSubstr("the user said yes; it is done"));
  EXPECT_THAT(after.at(0), HasSubstr("id " + ask.id));
  EXPECT_THAT(after.at(0), HasSubstr("everything in Claude Code: echo"));
}

// What each answer of the user reads as to the agent, through the status file and the real
// torvik-mcp: a yes with nothing left to change is done, a yes whose plan only has problems waits
// with them shown, and only a no reads as no.
TEST(AskLoopE2E, AYesIsDoneOrWaitsAndOnlyANoReadsAsNo) {
  App app;
  const nlohmann::json claude = {{"mcpServers", {{"docs", {{"command", "torvik-e2e-no-such-command"}}}}}};
  app.home.write(".claude.json", claude.dump(2));
  app.home.write(".claude/settings.json", "{\n  \"permissions\": {\n    \"deny\": []\n  }\n}\n");
  app.start();
  ASSERT_TRUE(app.runUntil([&] {
    const auto status = app.statusOnDisk();
    return status && status->firstCheckDone && !status->checking;
  }));

  // Filed as torvik-mcp files them; what they name may have changed by the time the user answers.
  const auto file = [&](const std::string& server, AgentAsk::Action action, std::optional<std::string> tool) {
    AgentAsk ask;
    ask.id = UUID::random();
    ask.server = server;
    ask.action = action;
    ask.tool = std::move(tool);
    ask.reason = "tidying up";
    ask.agent = "Codex";
    ask.asked = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    EXPECT_FALSE(AskBox::write(ask, app.home.paths().asksDir()).has_value());
    return ask.id;
  };
  const std::string visible = file("docs", AgentAsk::Action::showTool, "search");
  const std::string gone = file("renamed-since", AgentAsk::Action::turnOff, std::nullopt);
  const std::string problems = file("docs", AgentAsk::Action::hideTool, "search");
  const std::string declined = file("docs", AgentAsk::Action::turnOff, std::nullopt);
  ASSERT_TRUE(app.runUntil([&] { return app.center->waiting().size() == 4; }));

  AskAnswers answers(*app.center, AskEngine::of(*app.engine));
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Completed>(answers.yes(visible)))
      << "Claude Code denies no tool: showing one changes nothing";
  EXPECT_TRUE(std::holds_alternative<AskAnswers::Completed>(answers.yes(gone)))
      << "no entry of that server is left to turn off";
  // Claude Code's settings turn into something torvik can't edit safely before the next yes.
  app.home.write(".claude/settings.json", "[]\n");
  const AskAnswers::Yes planned = answers.yes(problems);
  ASSERT_TRUE(std::holds_alternative<AskAnswers::Planned>(planned));
  const SwitchPlan& plan = std::get<AskAnswers::Planned>(planned).plan;
  EXPECT_TRUE(plan.changes.empty());
  EXPECT_EQ(plan.problems,
            std::vector<std::string>{"Claude Code: torvik can't change its file safely, so it is "
                                     "left alone. It found a top level that is not an object."});
  answers.no(declined);
  EXPECT_EQ(app.home.read(".claude/settings.json"), "[]\n");
  EXPECT_EQ(app.home.read(".claude.json"), claude.dump(2));

  ASSERT_TRUE(app.runUntil([&] {
    const auto status = app.statusOnDisk();
    return status && status->asks && status->asks->size() == 4 &&
           std::none_of(status->asks->begin(), status->asks->end(), [&](const AskRecord& record) {
             return record.id != problems && record.state == AskRecord::State::waiting;
           });
  })) << "the status file publishes every outcome";
  const std::string switches = app.callTools(nlohmann::json::array({{{"name", "torvik_switches"}}})).at(0);
  const auto lineOf = [&switches](const std::string& id) {
    const auto end = switches.find("id " + id);
    if (end == std::string::npos) {
      return std::string();
    }
    const auto start = switches.rfind('\n', end);
    return switches.substr(start == std::string::npos ? 0 : start + 1, end - start);
  };
  EXPECT_THAT(lineOf(visible), HasSubstr("show search in docs again"));
  EXPECT_THAT(lineOf(visible), HasSubstr("the user said yes; it is done"));
  EXPECT_THAT(lineOf(gone), HasSubstr("the user said yes; it is done"));
  EXPECT_THAT(lineOf(problems), HasSubstr("waiting for the user's answer"));
  EXPECT_THAT(lineOf(declined), HasSubstr("the user said no"));
  EXPECT_EQ(app.center->waiting().size(), 1u);
}

} // namespace
} // namespace torvik::ask_loop_e2e_test

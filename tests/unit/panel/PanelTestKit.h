/*
 * Stands in for what a panel state talks to, so a test can drive the panel without real servers,
 * windows or files. PanelFixture owns the fakes and wires them into one PanelState through make().
 * Calls from the panel then land in a fake, which records them in public fields or keeps the
 * callback. The test changes those fields, runs a kept callback or emits a change signal to send
 * data back. Background work and posted results move only when settle() pumps the executor and the
 * loop, so the test decides the order of events.
 */
#pragma once

#include "model/NormalizedName.h"
#include "panel/PanelState.h"
#include "panel/PanelUsage.h"
#include "platform/MemoryDefaults.h"
#include "support/FakeLoop.h"
#include "support/GroupBuilder.h"
#include "support/ManualExecutor.h"
#include "unit/panel/FakePanelUsage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik::test {

/// An engine whose groups and marks the test sets, recording what the panel asks of it. Marks
/// follow the engine's rules (hiding unpins, pinning unhides); refreshes and writes wait until the
/// test finishes them.
class FakePanelEngine final : public PanelEngine {
public:
  // Handed out by reference from groups(), and also the source of statusSnapshot(). Changing it
  // emits nothing; call publish() afterwards to tell the panel.
  std::vector<ServerGroup> groupList;
  std::vector<ServerSnapshot> snapshots;
  // Names here must be in normalizedName() form: setHidden() stores that form and statusSnapshot()
  // looks it up, so a raw name inserted by a test may not match. The same form is used for pinned.
  std::set<std::string> hidden;
  std::set<std::string> pinned;
  std::vector<std::string> serverless;
  // No engine method changes this, not even startRefreshAll(); a test that wants a check in
  // progress sets it and publishes.
  bool refreshing = false;
  bool firstPassDone = true;
  bool switches = true;
  std::string settingsPath = "/home/u/.claude/settings.json";
  // The outer key is the group name exactly as the panel passes it, not normalized; the innermost
  // set holds what hiddenToolCount() counts.
  std::map<std::string, std::map<std::string, std::set<std::string>>> hiddenByGroup;
  std::set<std::string> allowable; ///< groups whose scanned files can be allowed

  /// Planners; the defaults plan one change to "/cfg/<server>.json" by "Code".
  std::function<SwitchPlan(const std::string&, const IDs&, bool)> planSwitch =
      [](const std::string& name, const IDs&, bool on) { return plan(name, on, std::nullopt, std::nullopt); };
  // The filter value is engaged even when setUp is false, which tells a plan that removes the
  // filter from a switch or tool plan, where it is empty.
  std::function<SwitchPlan(const std::string&, bool)> planFilter = [](const std::string& name, bool setUp) {
    return plan(name, false, std::nullopt, setUp);
  };
  std::function<SwitchPlan(
      const std::string&, const IDs&, const std::vector<std::string>&, const std::vector<std::string>&)>
      planTools = [](const std::string& name,
                     const IDs&,
                     const std::vector<std::string>& hide,
                     const std::vector<std::string>& show) {
        return plan(name, false, ToolEdit{hide, show}, std::nullopt);
      };
  /// Writes a plan when the test finishes it; none: the write waits in `writes`.
  std::function<SwitchWriter::Outcome(const SwitchPlan&)> write;

  // What the panel asked.
  std::vector<std::string> refreshRequests;
  // Runs parallel to refreshRequests: the callback at an index belongs to the group name at the
  // same index. Running one neither removes it nor publishes.
  std::vector<std::function<void()>> refreshDone;
  int refreshAllRequests = 0;
  /// What runs when the check of all servers the panel asked for ends.
  std::vector<std::function<void()>> refreshAllDone;
  int sessionDropReloads = 0;
  int hiddenToolRefreshes = 0;
  std::vector<std::pair<bool, std::string>> pauses;
  std::vector<std::pair<bool, std::string>> intended;
  // Filled only while `write` is empty. The test finishes a write by calling the second member
  // with the outcome it wants.
  std::vector<std::pair<SwitchPlan, std::function<void(SwitchWriter::Outcome)>>> writes;
  std::vector<SwitchPlan> planned;

  // Builds a plan with exactly one change. For example, plan("db", true, std::nullopt,
  // std::nullopt) turns on "db" through "/cfg/db.json", with neither a tool edit nor a filter.
  static SwitchPlan
  plan(const std::string& name, bool on, std::optional<ToolEdit> tools, std::optional<bool> filter) {
    SwitchPlan made;
    made.server = name;
    made.turnOn = on;
    SwitchChange change;
    change.agents = {"Code"};
    change.path = "/cfg/" + name + ".json";
    change.when = "Takes effect when Code restarts.";
    made.changes.push_back(change);
    made.tools = std::move(tools);
    made.filter = filter;
    return made;
  }

  /// Tells the panel that results changed.
  void publish() { m_changed.emit(); }

  Signal<>& changed() override { return m_changed; }
  const std::vector<ServerGroup>& groups() override { return groupList; }
  const std::vector<ServerSnapshot>& servers() const override { return snapshots; }
  const std::set<std::string>& hiddenNames() const override { return hidden; }
  const std::set<std::string>& pinnedNames() const override { return pinned; }
  std::vector<std::string> serverlessAgentsOnPanel() override { return serverless; }
  bool isRefreshing() const override { return refreshing; }
  bool hasCompletedFirstPass() const override { return firstPassDone; }
  // Counts only the first inner entry in key order: {"a": {x, y}, "b": {z}} gives 2, not 3. The
  // inner emptiness check matters because hiddenTools() leaves an empty entry for a group it did
  // not know, and begin() of that could not be read.
  int hiddenToolCount(const std::string& groupName, const IDs&) override {
    const auto found = hiddenByGroup.find(groupName);
    if (found == hiddenByGroup.end() || found->second.empty()) {
      return 0;
    }
    return static_cast<int>(found->second.begin()->second.size());
  }
  // Each entry is added first and then given its hidden mark in place, since statusEntry() looks
  // only at the group and leaves the mark alone. The time passed in has no effect.
  TorvikStatus statusSnapshot(Date) override {
    TorvikStatus status;
    for (const auto& group : groupList) {
      status.servers.push_back(statusEntry(group));
      status.servers.back().hidden = hidden.contains(normalizedName(group.name));
    }
    return status;
  }
  TorvikStatus::Server statusEntry(const ServerGroup& group) override {
    TorvikStatus::Server server;
    server.name = group.name;
    server.state = std::string(rawValue(group.state));
    // Any state other than broken reads "ok" here, a slow one included; the raw state stays in
    // server.state.
    server.status = group.state == HealthState::broken ? "broken" : "ok";
    server.needsAttention = group.state == HealthState::broken;
    if (!group.issues.empty()) {
      server.reason = group.issues.front().reason;
    }
    for (const auto& source : group.sources) {
      TorvikStatus::Source entry;
      entry.agent = source.agent;
      entry.configPath = source.path;
      entry.transport = "stdio";
      entry.target = source.target;
      entry.state = std::string(rawValue(source.state));
      entry.failure = source.failureReason;
      server.sources.push_back(entry);
    }
    return server;
  }
  void startRefreshAll(Done done) override {
    ++refreshAllRequests;
    refreshAllDone.push_back(std::move(done));
  }
  void refresh(const std::string& groupName, Done done) override {
    refreshRequests.push_back(groupName);
    refreshDone.push_back(std::move(done));
  }
  void reloadSessionDrops() override { ++sessionDropReloads; }
  // Both sets are updated before the signal, so a listener finds them in agreement. Showing a
  // server again does not restore a pin it lost, and the signal goes out even if nothing changed.
  void setHidden(bool hide, const std::string& name) override {
    const auto key = normalizedName(name);
    if (hide) {
      hidden.insert(key);
      pinned.erase(key);
    } else {
      hidden.erase(key);
    }
    publish();
  }
  void setPinned(bool pin, const std::string& name) override {
    const auto key = normalizedName(name);
    if (pin) {
      pinned.insert(key);
      hidden.erase(key);
    } else {
      pinned.erase(key);
    }
    publish();
  }
  void setPaused(bool paused, const std::string& name) override { pauses.emplace_back(paused, name); }
  // Succeeds once per entry: a successful call takes the group out of `allowable`, so a repeat
  // returns false until the test adds it again.
  bool allowScanFiles(const std::string& groupName) override { return allowable.erase(groupName) > 0; }
  void setDifferentOnPurpose(bool on, const std::string& name) override { intended.emplace_back(on, name); }
  bool switchesEnabled() const override { return switches; }
  // The planner's result is recorded and a copy returned, so `planned` keeps every plan asked for,
  // including those never applied. filterPlan() and toolPlan() add to the same list.
  SwitchPlan switchPlan(const std::string& groupName, const IDs& configIDs, bool turnOn) override {
    planned.push_back(planSwitch(groupName, configIDs, turnOn));
    return planned.back();
  }
  SwitchPlan filterPlan(const std::string& groupName, bool setUp) override {
    planned.push_back(planFilter(groupName, setUp));
    return planned.back();
  }
  SwitchPlan toolPlan(const std::string& groupName,
                      const IDs& configIDs,
                      const std::vector<std::string>& hide,
                      const std::vector<std::string>& show) override {
    planned.push_back(planTools(groupName, configIDs, hide, show));
    return planned.back();
  }
  // With `write` set, `done` runs before this call returns and nothing is queued. Without it, the
  // plan is copied and the callback kept, which lets a test look at the panel while a write is
  // pending.
  void applySwitch(const SwitchPlan& plan, std::function<void(SwitchWriter::Outcome)> done) override {
    if (write) {
      done(write(plan));
      return;
    }
    writes.emplace_back(plan, std::move(done));
  }
  // An unknown group gives an empty map, and the lookup adds that empty entry to hiddenByGroup.
  std::map<std::string, std::set<std::string>> hiddenTools(const std::string& groupName) override {
    return hiddenByGroup[groupName];
  }
  void refreshHiddenTools() override { ++hiddenToolRefreshes; }
  std::string claudeSettingsPath() const override { return settingsPath; }

private:
  Signal<> m_changed;
};

/// Waiting asks the test sets; answers are recorded and take the ask out of the waiting list.
class FakeAsks final : public PanelAsks {
public:
  std::vector<AgentAsk> waiting;
  std::vector<std::string> noes;
  std::vector<std::string> done;

  Signal<>& changed() override { return m_changed; }
  std::vector<AgentAsk> allWaiting() const override { return waiting; }
  std::optional<AgentAsk> ask(const std::string& id) const override {
    for (const auto& one : waiting) {
      if (one.id == id) {
        return one;
      }
    }
    return std::nullopt;
  }
  // Compares normalized names on both sides, so differently written forms of one server name
  // match; results keep the order of `waiting`.
  std::vector<AgentAsk> asks(const std::string& server) const override {
    std::vector<AgentAsk> found;
    for (const auto& one : waiting) {
      if (normalizedName(one.server) == normalizedName(server)) {
        found.push_back(one);
      }
    }
    return found;
  }
  void answerNo(const std::string& id) override { answer(id, noes); }
  void completed(const std::string& id) override { answer(id, done); }

private:
  // Records and signals only if something was removed, so an unknown or already answered id
  // changes nothing. The ask is gone from `waiting` before listeners hear of it.
  void answer(const std::string& id, std::vector<std::string>& into) {
    if (std::erase_if(waiting, [&id](const AgentAsk& one) { return one.id == id; }) > 0) {
      into.push_back(id);
      m_changed.emit();
    }
  }
  Signal<> m_changed;
};

/// Usage counts the test sets: per server over every agent, and per agent and server; none where
/// nothing is set. Remembers the windows the per-agent counts were asked for.
class RecordingClipboard final : public Clipboard {
public:
  std::vector<std::string> texts;
  void setText(const std::string& text) override { texts.push_back(text); }
};

// Showing and hiding are only counted. `visible` keeps the value the test gave it, whatever the
// panel asks.
class FakeWindows final : public PanelWindows {
public:
  bool exists = true;
  bool visible = true;
  int shown = 0;
  int hidden = 0;
  bool hasPanelWindow() const override { return exists; }
  bool isPanelWindowVisible() const override { return visible; }
  void showCard() override { ++shown; }
  void hideCard() override { ++hidden; }
};

class RecordingOpener final : public DesktopOpener {
public:
  std::vector<std::string> urls;
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
  void openURL(const std::string& url) override { urls.push_back(url); }
  void openFile(const std::string& path) override { opened.push_back(path); }
  void revealFile(const std::string& path) override { revealed.push_back(path); }
  /// Whether a file asked for is shown; false stands for a desktop where nothing can show one.
  bool showsFiles = true;
  // The path also lands in `revealed`, and the answer comes before this call returns. An empty
  // callback is allowed.
  void revealFileThen(const std::string& path, Shown shown) override {
    revealFile(path);
    if (shown) {
      shown(showsFiles);
    }
  }
};

/// The wall-clock time a panel fixture starts at.
inline const Date kPanelTestNow = Date(std::chrono::hours(24 * 20000));

/// A panel state over the fakes, on virtual time; the loaders are replaced by the test.
struct PanelFixture {
  // Members are destroyed in reverse order, so `state`, declared last, goes first while the fakes
  // it points to still exist. Keep new fakes above it.
  FakeLoop loop;
  ManualExecutor executor;
  FakePanelEngine engine;
  std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
  RecordingClipboard clipboard;
  FakeWindows windows;
  RecordingOpener opener;
  FakeAsks asks;
  // Starts on a whole number of days, 24 * 20000 hours, and moves only when the test assigns it.
  Date now = kPanelTestNow;
  PanelState::ConnectorsLoader connectorsLoader;
  PanelState::ProjectOffLoader projectOffLoader;
  std::unique_ptr<PanelState> state;

  /// Creates the state (after the test has set the defaults it reads at creation).
  PanelState& make() {
    // The values are matched by position, so their order must follow the fields of Services.
    PanelState::Services services{
        loop,
        executor,
        engine,
        defaults,
        clipboard,
        windows,
        [this](std::stop_token stop) {
          // The loader is looked up on each call, so a test may set or replace it after make().
          // While it is empty the panel gets an empty list; the project loader below works alike.
          return connectorsLoader ? connectorsLoader(stop) : ClaudeConnectors::LoadResult::list({});
        },
        [this] { return projectOffLoader ? projectOffLoader() : PanelState::ProjectOffMap(); },
        &opener,
        {}};
    // Reads the fixture's field at each call, so assigning `now` moves the panel's clock at once.
    services.now = [this] { return now; };
    // UTC keeps times shown by the panel the same on every machine.
    services.timeZone = [] { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")); };
    state = std::make_unique<PanelState>(std::move(services));
    // Attached after construction, so the constructor runs without any asks.
    state->setAsks(&asks);
    return *state;
  }
  /// Runs queued background work and the results it posts.
  void settle() {
    // A posted result may queue more background work, so the two are run in turn until the
    // executor has nothing left; the last loop pass delivers what was posted without it.
    while (executor.runAll() > 0) {
      loop.runPending();
    }
    loop.runPending();
  }
};

} // namespace torvik::test

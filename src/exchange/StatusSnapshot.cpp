/*
 * Turns the engine's groups and snapshots into one status document. `build` indexes the snapshots
 * by config id, settles which groups are hidden, makes an entry for each group through `server`,
 * and derives the counts from those entries; the summary and the agent rows come from the visible
 * groups. The word from `statusWords` links the steps: `needsAttention` and `counts` compare it as
 * literal text, so a word changed in one place must change in the others. `server` goes through a
 * group's sources first, because the secrets found there mask the server-level texts written after
 * them.
 */
#include "exchange/StatusSnapshot.h"

#include "engine/AgentSections.h"
#include "engine/PanelText.h"
#include "masking/SecretMask.h"
#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "model/NextStep.h"
#include "model/NormalizedName.h"
#include "model/SecretMaskConfig.h"
#include "model/ShortReason.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace torvik::StatusSnapshot {

namespace {

// Each word must equal what `statusWords` returns, letter for letter. The array's size is fixed at
// six, so a new word needs a new size as well. Words such as "not checked" or "turned off" are
// absent and therefore ask for no attention.
constexpr std::array<std::string_view, 6> kNeedsAttentionWords{
    "broken",        "slow",
    "needs sign-in", "set up differently",
    "bad config",    "lost in an open Claude Code session"};

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Splits on the separator and drops empty pieces: "a / b" gives a and b, and an empty text gives
// an empty list instead of one blank entry. On the last piece `at` is npos, which makes `substr`
// take all that remains.
std::vector<std::string> splitTransports(const std::string& joined) {
  std::vector<std::string> pieces;
  std::string_view rest = joined;
  constexpr std::string_view kSeparator = " / ";
  while (true) {
    const auto at = rest.find(kSeparator);
    const std::string_view piece = rest.substr(0, at);
    if (!piece.empty()) {
      pieces.emplace_back(piece);
    }
    if (at == std::string_view::npos) {
      return pieces;
    }
    rest.remove_prefix(at + kSeparator.size());
  }
}

const ServerSnapshot* find(const ByID& byID, const std::string& id) {
  const auto found = byID.find(id);
  return found == byID.end() ? nullptr : found->second;
}

// One declaration's entry; `known` receives the secrets of its config (none when the engine has
// no config of that id), which the server-level texts are masked with too.
TorvikStatus::Source source(const GroupSource& from,
                            const ByID& byID,
                            const std::set<std::string>& differingLabels,
                            const SecretMask::KnownSet* computer,
                            std::vector<std::string>& known) {
  TorvikStatus::Source entry;
  // The caller passes the same vector for each source, so without this a declaration lacking a
  // config would hand on the secrets of the one before it.
  known.clear();
  if (const ServerSnapshot* snapshot = find(byID, from.configID)) {
    known = SecretMask::knownSecrets(*snapshot);
    entry.target = SecretMask::launchText(snapshot->config, known, computer);
  } else {
    entry.target = SecretMask::scrub(from.target, computer, {});
  }
  entry.agent = AgentBadge::displayLabel(from.label);
  entry.configPath = from.path;
  entry.transport = std::string(rawValue(from.transport));
  entry.envNames = from.envKeys;
  entry.headerNames = from.headerKeys;
  entry.state = std::string(rawValue(from.state));
  if (from.failureReason) {
    entry.failure = SecretMask::scrub(*from.failureReason, computer, known);
  }
  // Matching is by label, so two sources with the same label are both marked as differing.
  entry.differs = differingLabels.count(from.label) > 0;
  return entry;
}

// The document's counts over the listed (not hidden) entries.
TorvikStatus::Counts counts(const std::vector<TorvikStatus::Server>& entries, int64_t hiddenGroups) {
  TorvikStatus::Counts c;
  int64_t needsAppOpen = 0;
  int64_t lostInSession = 0;
  int64_t notChecked = 0;
  int64_t turnedOff = 0;
  for (const auto& entry : entries) {
    // Hidden entries are skipped even for `total`; they appear only in `hidden`, which the caller
    // supplies.
    if (entry.hidden) {
      continue;
    }
    ++c.total;
    const std::string& s = entry.status;
    c.broken += s == "broken";
    c.slow += s == "slow";
    c.needsSignIn += s == "needs sign-in";
    c.differs += s == "set up differently";
    c.checking += s == "checking";
    c.fine += s == "fine";
    c.paused += s == "paused";
    c.selfManaged += s == "managed by its app";
    // Counted by the field and not by the word, because that word contains the app's name and so
    // varies from group to group.
    needsAppOpen += entry.needsApp.has_value();
    lostInSession += s == "lost in an open Claude Code session";
    notChecked += s == "not checked";
    turnedOff += s == "turned off";
  }
  c.hidden = hiddenGroups;
  c.needsAppOpen = needsAppOpen;
  c.lostInSession = lostInSession;
  c.notChecked = notChecked;
  c.turnedOff = turnedOff;
  return c;
}

std::vector<TorvikStatus::AgentStatus> perAgent(std::span<const ServerGroup> visible) {
  std::vector<TorvikStatus::AgentStatus> rows;
  for (const AgentSection& section : AgentSections::build(visible, "", PanelFilter::all, {})) {
    TorvikStatus::AgentStatus row;
    row.name = AgentBadge::displayLabel(section.agent);
    row.serverCount = static_cast<int64_t>(section.servers.size());
    row.problemCount = static_cast<int64_t>(section.problems().size());
    // What is left after the other states counts as fine: of 10 servers with 2 problems, 1
    // checking, 1 paused, 0 waiting and 1 off, 5 are fine. This holds only while no server falls
    // into two of the subtracted counts.
    row.fineCount = row.serverCount - row.problemCount - section.checkingCount() - section.pausedCount() -
                    section.waitingCount() - section.offCount();
    row.brokenCount = section.brokenCount();
    row.offCount = section.offCount();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> lastUsedDay(int64_t dayIndex) {
  using namespace std::chrono;
  // Day indexes count civil days from 1970-01-01, so the index names its date directly.
  constexpr int64_t kLimit = 3'000'000; // about 8000 years either way: beyond any real date
  // Rejecting far values first keeps the calendar conversion within the years its type can hold.
  // The limit itself lies a little past the year 10000, so the four-digit range still needs the
  // check below. Index 0 gives 1970-01-01 and 31 gives 1970-02-01.
  if (dayIndex > kLimit || dayIndex < -kLimit) {
    return std::nullopt;
  }
  const year_month_day date{sys_days{days{dayIndex}}};
  if (!date.ok() || static_cast<int>(date.year()) < 0 || static_cast<int>(date.year()) > 9999) {
    return std::nullopt;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return std::string(text);
}

} // namespace

bool needsAttention(const std::string& status) {
  return std::find(kNeedsAttentionWords.begin(), kNeedsAttentionWords.end(), status) !=
         kNeedsAttentionWords.end();
}

int64_t checkEverySeconds(ProbeInterval interval) {
  return interval.rawValue();
}

std::optional<std::string> usageWindowWords(UsageWindow window) {
  switch (window) {
  case UsageWindow::sevenDays:
    return "7 days";
  case UsageWindow::thirtyDays:
    return "30 days";
  case UsageWindow::allTime:
    return "all time";
  case UsageWindow::off:
    break;
  }
  return std::nullopt;
}

std::string statusWords(const ServerGroup& group) {
  // The order of the tests decides which word wins when several apply. A healthy group with
  // session drops reads as lost even if its setups also differ, and a degraded one that needs both
  // a sign-in and a variable reads "needs sign-in". "slow" is what remains of degraded when no
  // more specific cause is found.
  switch (group.state) {
  case HealthState::unknown:
    return "checking";
  case HealthState::healthy:
    if (!group.sessionDrops.empty()) {
      return "lost in an open Claude Code session";
    }
    return group.differsNeedsAttention() ? "set up differently" : "fine";
  case HealthState::degraded:
    if (group.needsSignIn()) {
      return "needs sign-in";
    }
    if (group.needsVariable() || group.signedInByAgent()) {
      return "not checked";
    }
    return group.incompleteConfig() ? "bad config" : "slow";
  case HealthState::broken:
    return "broken";
  case HealthState::selfManaged:
    return "managed by its app";
  case HealthState::paused:
    return "paused";
  case HealthState::needsApp:
    return "needs " + group.needsAppName.value_or("its app") + " open";
  case HealthState::off:
    return "turned off";
  }
  // Reached only by a value outside the enum's named states, which is then treated like `unknown`.
  return "checking";
}

TorvikStatus::Server server(const ServerGroup& group,
                            const ByID& byID,
                            bool hidden,
                            bool pinned,
                            const SecretMask::KnownSet* computer) {
  TorvikStatus::Server entry;
  entry.name = group.name;
  entry.status = statusWords(group);

  std::set<std::string> differingLabels;
  for (const DiffNote& note : group.differs) {
    differingLabels.insert(note.label);
  }
  // `known` grows over all sources, while `sourceKnown` holds one source's secrets at a time. The
  // reason and the difference sentences describe the group as a whole, so they are masked with the
  // secrets of every declaration.
  std::vector<std::string> known;
  std::vector<std::string> sourceKnown;
  for (const GroupSource& from : group.sources) {
    entry.sources.push_back(source(from, byID, differingLabels, computer, sourceKnown));
    // Several declarations can share one file; its path is listed once, at the place where it
    // first appears, and empty paths are left out.
    if (!from.path.empty() &&
        std::find(entry.configPaths.begin(), entry.configPaths.end(), from.path) == entry.configPaths.end()) {
      entry.configPaths.push_back(from.path);
    }
    append(known, sourceKnown);
  }

  entry.state = std::string(rawValue(group.state));
  entry.needsAttention = needsAttention(entry.status);
  if (const auto line = ShortReason::line(group)) {
    // A line that merely equals the off note is not given as a reason, so `reason` stays unset for
    // it.
    if (ShortReason::offNote(group) != line) {
      entry.reason = SecretMask::scrub(*line, computer, known);
    }
  }
  entry.nextStep = NextStep::line(group);
  entry.hidden = hidden;
  entry.pinned = pinned;
  entry.transports = splitTransports(CardText::transports(group));
  entry.toolCount = static_cast<int64_t>(group.tools.size());
  for (const MCPToolInfo& tool : group.tools) {
    entry.tools.push_back(tool.name);
  }
  entry.lastChecked = group.lastChecked;
  for (const std::string& agent : group.agents()) {
    entry.agents.push_back(AgentBadge::displayLabel(agent));
  }
  if (!group.differs.empty()) {
    entry.differs = SecretMask::scrub(CardText::differsSentence(group), computer, known);
  }
  if (!group.acknowledgedDiffers.empty()) {
    // `differsSentence` reads the group's `differs`, so the accepted differences are put there in
    // a copy. The whole group is copied, which is why this happens only when there are some.
    ServerGroup intended = group;
    intended.differs = group.acknowledgedDiffers;
    entry.differsOnPurpose = SecretMask::scrub(CardText::differsSentence(intended), computer, known);
  }
  if (group.state == HealthState::healthy) {
    entry.note = CardText::slowStartNote(group.slowStartSeconds);
  }
  if (group.state == HealthState::needsApp) {
    // The fallback must stay the same as in `statusWords`, or the field and the status word would
    // name different things.
    entry.needsApp = group.needsAppName.value_or("its app");
  }
  // `offIn` stays unset when no label is off, so an empty list is never written.
  if (const auto off = group.offLabels(); !off.empty()) {
    std::vector<std::string> names;
    for (const std::string& label : off) {
      names.push_back(AgentBadge::displayLabel(label));
    }
    entry.offIn = std::move(names);
  }
  return entry;
}

std::optional<std::map<std::string, std::vector<std::string>>> hiddenByAgent(const ServerGroup& group,
                                                                             const HiddenByConfig& hidden) {
  std::map<std::string, std::set<std::string>> byAgent;
  for (const GroupSource& from : group.sources) {
    const auto found = hidden.find(from.configID);
    if (found == hidden.end() || found->second.empty()) {
      continue;
    }
    // Keyed by display name, so declarations whose labels display alike are merged: one hiding a
    // and b and another hiding b and c give a, b, c.
    byAgent[AgentBadge::displayLabel(from.label)].insert(found->second.begin(), found->second.end());
  }
  // No value, as opposed to an empty map, says that none of the declarations hides a tool.
  if (byAgent.empty()) {
    return std::nullopt;
  }
  std::map<std::string, std::vector<std::string>> result;
  for (auto& [agent, names] : byAgent) {
    result[agent] = std::vector<std::string>(names.begin(), names.end()); // a set is in ascending order
  }
  return result;
}

std::vector<TorvikStatus::ToolCalls> toolCalls(const std::vector<std::string>& tools,
                                               const UsageByTool& usage) {
  std::vector<TorvikStatus::ToolCalls> calls;
  std::set<std::string> seen;
  for (const std::string& name : tools) {
    // Repeats are recognised by the exact name, while usage is looked up by the normalized one.
    // Two different names that normalize alike are both listed, each with the same figures.
    if (!seen.insert(name).second) {
      continue;
    }
    TorvikStatus::ToolCalls entry;
    entry.name = name;
    if (const auto found = usage.find(normalizedName(name)); found != usage.end()) {
      entry.calls = found->second.calls;
      if (found->second.lastDay) {
        entry.lastUsed = lastUsedDay(*found->second.lastDay);
      }
    }
    calls.push_back(std::move(entry));
  }
  // Stability keeps tools with equal counts in the order given: a with 3 calls, b with 5 and c
  // with 3 come out as b, a, c.
  std::stable_sort(calls.begin(), calls.end(),
                   [](const auto& a, const auto& b) { return a.calls > b.calls; });
  return calls;
}

TorvikStatus build(const Inputs& inputs) {
  ByID byID;
  byID.reserve(inputs.servers.size());
  for (const ServerSnapshot& snapshot : inputs.servers) {
    // The index holds pointers into `inputs.servers`, so it is usable only while those snapshots
    // stay where they are.
    byID.emplace(snapshot.id(), &snapshot); // the first of a repeated id wins
  }

  // A broken server is always listed, whatever the user's mark.
  std::set<std::string> hiddenNames;
  for (const ServerGroup& group : inputs.groups) {
    // The mark is looked up by name and an unset `isHidden` hides nothing. Names are collected,
    // not positions, so the copy below and the entry loop both test against the same set.
    if (inputs.isHidden && inputs.isHidden(group.name) && group.state != HealthState::broken) {
      hiddenNames.insert(group.name);
    }
  }
  // The visible groups are copied only when some are hidden.
  std::vector<ServerGroup> listed;
  if (!hiddenNames.empty()) {
    std::copy_if(inputs.groups.begin(), inputs.groups.end(), std::back_inserter(listed),
                 [&](const ServerGroup& group) { return !hiddenNames.contains(group.name); });
  }
  // This may point into `listed`, so `listed` must not change or go out of scope while `visible`
  // is in use.
  const std::span<const ServerGroup> visible = hiddenNames.empty() ? inputs.groups : listed;

  TorvikStatus status;
  status.servers.reserve(inputs.groups.size());
  // Goes over all groups, not just the visible ones: a hidden server still gets its entry, flagged
  // as hidden.
  for (const ServerGroup& group : inputs.groups) {
    auto entry = server(group, byID, hiddenNames.count(group.name) > 0,
                        inputs.isPinned && inputs.isPinned(group.name), inputs.known.get());
    if (inputs.hiddenTools) {
      entry.hiddenTools = hiddenByAgent(group, inputs.hiddenTools(group));
    }
    // `toolCalls` is set only when counting is on and the group has a usage result. Otherwise it
    // stays unset, which differs from a list of tools without calls.
    if (inputs.usageWindow != UsageWindow::off && inputs.toolUsage) {
      if (const auto usage = inputs.toolUsage(group)) {
        std::vector<std::string> names;
        for (const MCPToolInfo& tool : group.tools) {
          names.push_back(tool.name);
        }
        entry.toolCalls = toolCalls(names, *usage);
      }
    }
    status.servers.push_back(std::move(entry));
  }

  status.schema = 1;
  status.generated = inputs.now;
  status.appVersion = inputs.appVersion;
  status.pid = inputs.pid;
  status.checking = inputs.checking;
  status.firstCheckDone = inputs.firstCheckDone;
  status.checkEverySeconds = checkEverySeconds(inputs.interval);
  status.summary = PanelText::summary(visible, !inputs.firstCheckDone);
  // Needs the finished entries, so it comes after the loop. With 5 groups of which 2 are hidden,
  // `visible` has 3 and the second argument is 2.
  status.counts = counts(status.servers, static_cast<int64_t>(inputs.groups.size() - visible.size()));
  status.perAgent = perAgent(visible);
  // Without a usage source no window is named, even if one is chosen, since no entry then carries
  // call figures.
  status.usageWindow = inputs.toolUsage ? usageWindowWords(inputs.usageWindow) : std::nullopt;
  // An empty list is treated like a missing one, and the field stays unset in both cases.
  if (inputs.asks && !inputs.asks->empty()) {
    status.asks = inputs.asks;
  }
  return status;
}

} // namespace torvik::StatusSnapshot

/*
 * Folds snapshots into named groups and derives the tray icon, the hidden split and the agent
 * lists from them. groupByName runs bucketsOf, which collects snapshot indices by key, then
 * buildGroup for each bucket, which pairs members with facts and lets assembleGroup fill the
 * group, and finally sortGroups. These steps share the ConfigFactsMemo: bucketsOf refreshes it and
 * so runs before buildGroup, which needs the same snapshots because buckets hold indices into
 * them. precedence drives both the folded state and the order of groups.
 */
#include "engine/ServerGrouping.h"

#include "discovery/AgentRegistry.h"
#include "masking/SecretMask.h"
#include "model/AgentBadge.h"
#include "model/NormalizedName.h"
#include "model/SecretMaskConfig.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace torvik::ServerGrouping {

namespace {

constexpr std::string_view kClaudeCodeLabel = "Code";

bool isFailing(HealthState state) {
  return state == HealthState::degraded || state == HealthState::broken;
}

// Holds borrowed pointers, so the snapshots, the memo's facts and buildGroup's own facts must
// outlive the members.
struct Member {
  const ServerSnapshot* snapshot;
  const ConfigFacts* facts;
  bool remembered; ///< the facts are the memo's (else made for this build alone)
};

// A name of one declaration and whether it is all lower case.
struct Name {
  const std::string* text;
  bool lowerCase;
};

std::string representativeName(const std::vector<Name>& names) {
  struct Count {
    Name name;
    int count;
  };
  std::vector<Count> counts;
  for (const auto& name : names) {
    const auto seen = std::find_if(counts.begin(), counts.end(),
                                   [&](const Count& entry) { return *entry.name.text == *name.text; });
    if (seen == counts.end()) {
      counts.push_back(Count{name, 1});
    } else {
      ++seen->count;
    }
  }
  if (counts.empty()) {
    return {};
  }
  // The comparison puts the better name first, so the minimum wins. Two of "Files" against one
  // "files" give "Files"; with one of each the count ties and the all-lower-case "files" is taken.
  const auto best = std::min_element(counts.begin(), counts.end(), [](const Count& a, const Count& b) {
    if (a.count != b.count) {
      return a.count > b.count;
    }
    if (a.name.lowerCase != b.name.lowerCase) {
      return a.name.lowerCase;
    }
    return *a.name.text < *b.name.text; // UTF-8 byte order is code point order
  });
  return *best->name.text;
}

GroupSource sourceOf(const Member& member, std::string failureReason, bool hasReason) {
  const auto& snapshot = *member.snapshot;
  const auto& config = snapshot.config;
  const auto& facts = *member.facts;
  GroupSource source;
  source.configID = config.id;
  source.label = facts.label;
  source.agent = config.source.label;
  source.path = config.source.path;
  source.transport = config.transport;
  source.target = facts.launchText;
  source.envKeys = facts.envKeys;
  source.headerKeys = facts.headerKeys;
  source.state = snapshot.state;
  if (hasReason) {
    source.failureReason = std::move(failureReason);
  }
  source.compareKey = facts.compareKey;
  source.awaitingFileOK = snapshot.awaitingFileOK;
  source.canSwitch = !snapshot.awaitingFileOK && facts.hasSwitch;
  source.filter = facts.filter;
  return source;
}

// Goes over the members twice: the first pass gathers names, states, issues, sources and
// comparison entries, and the second fills what depends on the folded state. Members keep snapshot
// order, which decides ties such as the tool source and the app name.
ServerGroup assembleGroup(const std::string& key,
                          const std::vector<Member>& members,
                          const Acknowledged& acknowledged,
                          const SessionDropsByName& sessionDrops,
                          ConfigFactsMemo& memo) {
  ServerGroup group;
  std::vector<Name> names;
  std::vector<HealthState> states;
  std::vector<Differs::Entry> compared;
  const Member* healthyWithTools = nullptr;
  const Member* longestTools = nullptr;
  bool declaredByClaudeCode = false;

  for (const auto& member : members) {
    const auto& snapshot = *member.snapshot;
    const auto& config = snapshot.config;
    const auto& facts = *member.facts;
    names.push_back(Name{&config.name, facts.nameIsLowerCase});
    states.push_back(snapshot.state);
    if (std::find(group.sourceLabels.begin(), group.sourceLabels.end(), facts.label) ==
        group.sourceLabels.end()) {
      group.sourceLabels.push_back(facts.label);
    }
    // The first healthy member supplies the tools, even when its list is shorter than another's.
    // Without a healthy member the longest list is taken, the first among equals.
    if (!healthyWithTools && snapshot.state == HealthState::healthy) {
      healthyWithTools = &member;
    }
    if (!longestTools || snapshot.tools.size() > longestTools->snapshot->tools.size()) {
      longestTools = &member;
    }
    // Reasons are masked before they reach an issue or a source. A member with facts of its own
    // bypasses the memo, which holds another config under that id.
    const std::string reason = !snapshot.failureReason ? std::string()
                               : member.remembered
                                   ? memo.scrubbed(config, facts, *snapshot.failureReason)
                                   : SecretMask::scrub(*snapshot.failureReason, facts.computer, facts.known);
    if (isFailing(snapshot.state) && snapshot.failureReason) {
      group.issues.push_back(ServerIssue{facts.label, reason, facts.launchText});
    }
    // Turned-off declarations and those without a target take no part in the comparison, so they
    // can't make a group differ. The entry points into the facts, which outlive it.
    if (!config.turnedOff && facts.target) {
      compared.push_back(Differs::Entry{facts.label, &*facts.target, facts.launchText});
    }
    group.sources.push_back(sourceOf(member, reason, snapshot.failureReason.has_value()));
    if (snapshot.lastChecked && (!group.lastChecked || *snapshot.lastChecked > *group.lastChecked)) {
      group.lastChecked = snapshot.lastChecked;
    }
    declaredByClaudeCode = declaredByClaudeCode || config.source.label == kClaudeCodeLabel;
  }

  group.name = representativeName(names);
  group.state = aggregateState(states);
  if (const Member* toolSource = healthyWithTools ? healthyWithTools : longestTools) {
    group.tools = toolSource->snapshot->tools;
    // The descriptions are the server's own words, which may quote what its entry keeps secret:
    // masked with the same values as every other text of the entry, and with the computer's.
    std::vector<std::string> known = toolSource->facts->known;
    // These secrets come from the snapshot and not from its config, so they are added to the copy
    // and leave the facts unchanged.
    SecretMask::appendNew(known, toolSource->snapshot->filledInSecrets);
    const SecretMask::KnownSet* computer = toolSource->facts->computer;
    if (!known.empty() || (computer != nullptr && !computer->empty())) {
      for (MCPToolInfo& tool : group.tools) {
        tool.description = SecretMask::maskKnown(tool.description, computer, known);
      }
    }
  }
  group.variantCount = static_cast<int64_t>(members.size());

  const auto notes = Differs::detect(compared);
  const auto saved = acknowledged.find(key);
  auto split = Differs::split(notes, compared,
                              saved == acknowledged.end() ? std::nullopt : std::optional(saved->second));
  group.differs = std::move(split.open);
  group.acknowledgedDiffers = std::move(split.acknowledged);

  // Runs after the fold because both fields hang on group.state. Healthy members with slow starts
  // of 3 and 8 seconds give 8; the app name comes from the first member that has a host app.
  for (const auto& member : members) {
    const auto& snapshot = *member.snapshot;
    if (group.state == HealthState::healthy && snapshot.state == HealthState::healthy &&
        snapshot.slowStartSeconds &&
        (!group.slowStartSeconds || *snapshot.slowStartSeconds > *group.slowStartSeconds)) {
      group.slowStartSeconds = snapshot.slowStartSeconds;
    }
    if (group.state == HealthState::needsApp && !group.needsAppName && snapshot.hostApp) {
      group.needsAppName = snapshot.hostApp->name;
    }
  }
  // Session drops are looked up by name, so the flag keeps them off a group of that name which no
  // "Code" source declares.
  if (declaredByClaudeCode) {
    if (const auto drops = sessionDrops.find(key); drops != sessionDrops.end()) {
      group.sessionDrops = drops->second;
    }
  }
  return group;
}

} // namespace

std::vector<ServerGroup> groupByName(const std::vector<ServerSnapshot>& snapshots,
                                     const Acknowledged& acknowledged,
                                     const SessionDropsByName& sessionDrops,
                                     const GroupingServices& services,
                                     ConfigFactsMemo* memo) {
  ConfigFactsMemo once;
  ConfigFactsMemo& facts = memo ? *memo : once;
  const std::vector<Bucket> buckets = bucketsOf(snapshots, services, facts);
  std::vector<ServerGroup> groups;
  std::vector<GroupOrder> orders;
  groups.reserve(buckets.size());
  orders.reserve(buckets.size());
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    groups.push_back(buildGroup(buckets[i], snapshots, acknowledged, sessionDrops, services, facts));
    orders.push_back(GroupOrder::of(groups.back(), i));
  }
  sortGroups(groups, orders);
  return groups;
}

std::vector<Bucket> bucketsOf(const std::vector<ServerSnapshot>& snapshots,
                              const GroupingServices& services,
                              ConfigFactsMemo& memo) {
  memo.begin();
  std::vector<Bucket> buckets;
  std::unordered_map<std::string, std::size_t> bucketOf;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    const std::string& key = memo.facts(snapshots[i].config, services).key;
    // buckets.size() is the index a new bucket will get; for a known key the stored index is used
    // instead. Snapshots with keys a, b, a give a the members 0 and 2, and b the member 1.
    auto [slot, added] = bucketOf.try_emplace(key, buckets.size());
    if (added) {
      buckets.push_back(Bucket{key, {}});
    }
    buckets[slot->second].members.push_back(i);
  }
  memo.end();
  return buckets;
}

ServerGroup buildGroup(const Bucket& bucket,
                       const std::vector<ServerSnapshot>& snapshots,
                       const Acknowledged& acknowledged,
                       const SessionDropsByName& sessionDrops,
                       const GroupingServices& services,
                       ConfigFactsMemo& memo) {
  std::vector<Member> members;
  members.reserve(bucket.members.size());
  // The memo keeps one config per id: a repeated id with another config gets facts of its own,
  // so that it cannot replace those of the member before it.
  std::deque<ConfigFacts> own;
  std::unordered_map<std::string_view, const ServerConfig*> seen;
  for (const std::size_t index : bucket.members) {
    const ServerSnapshot& snapshot = snapshots[index];
    // Remembers the first config under each id in this bucket. A repeat that equals it can share
    // the memo's facts; one that differs can't.
    const auto [first, added] = seen.try_emplace(snapshot.config.id, &snapshot.config);
    if (added || *first->second == snapshot.config) {
      members.push_back(Member{&snapshot, &memo.facts(snapshot.config, services), true});
    } else {
      // A deque doesn't move its elements when it grows at the end, so the pointers already stored
      // in members stay valid.
      members.push_back(Member{
          &snapshot, &own.emplace_back(ConfigFacts::of(snapshot.config, services, memo.knownSet())), false});
    }
  }
  return assembleGroup(bucket.key, members, acknowledged, sessionDrops, memo);
}

GroupOrder GroupOrder::of(const ServerGroup& group, std::size_t first) {
  return GroupOrder{ServerGrouping::precedence(group.state),
                    Unicode::localizedCaseInsensitiveSortKey(group.name), first};
}

// The bucket index differs between the groups of one build, so no two orders tie and the result is
// fixed although std::sort isn't stable. A broken group (7) comes before a healthy one (4)
// whatever their names.
bool GroupOrder::before(const GroupOrder& other) const {
  if (precedence != other.precedence) {
    return precedence > other.precedence;
  }
  if (const int byName = nameKey.compare(other.nameKey); byName != 0) {
    return byName < 0;
  }
  return first < other.first;
}

void sortGroups(std::vector<ServerGroup>& groups, std::vector<GroupOrder>& orders) {
  // Sorts indices first, so that the large groups aren't shuffled during the sort. There must be
  // one order per group, at the same index. Sorted indices 2, 0, 1 put the old third group first.
  std::vector<std::size_t> order(groups.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return orders[a].before(orders[b]); });
  std::vector<ServerGroup> sortedGroups;
  std::vector<GroupOrder> sortedOrders;
  sortedGroups.reserve(groups.size());
  sortedOrders.reserve(orders.size());
  for (const std::size_t i : order) {
    sortedGroups.push_back(std::move(groups[i]));
    sortedOrders.push_back(std::move(orders[i]));
  }
  groups = std::move(sortedGroups);
  orders = std::move(sortedOrders);
}

std::string representativeName(const std::vector<ServerSnapshot>& snapshots) {
  std::vector<Name> names;
  names.reserve(snapshots.size());
  for (const auto& snapshot : snapshots) {
    const std::string& name = snapshot.config.name;
    names.push_back(Name{&name, Unicode::lowercased(name) == name});
  }
  return representativeName(names);
}

// The listed values are distinct, so a fold has one winning state. As unknown (5) outranks healthy
// (4) and needsApp (3) doesn't, one unchecked declaration makes a healthy group unknown, while one
// waiting for an app leaves it healthy.
int precedence(HealthState state) {
  switch (state) {
  case HealthState::broken:
    return 7;
  case HealthState::degraded:
    return 6;
  case HealthState::unknown:
    return 5;
  case HealthState::healthy:
    return 4;
  case HealthState::needsApp:
    return 3;
  case HealthState::selfManaged:
    return 2;
  case HealthState::paused:
    return 1;
  case HealthState::off:
    return 0;
  }
  return 0;
}

HealthState aggregateState(const std::vector<HealthState>& states) {
  if (states.empty()) {
    return HealthState::unknown;
  }
  return *std::max_element(states.begin(), states.end(),
                           [](HealthState a, HealthState b) { return precedence(a) < precedence(b); });
}

Partition partition(const std::vector<ServerGroup>& groups, const std::set<std::string>& hidden) {
  Partition result;
  for (const auto& group : groups) {
    if (isHidden(group, hidden)) {
      result.hidden.push_back(group);
    } else {
      result.visible.push_back(group);
    }
  }
  return result;
}

bool isHidden(const ServerGroup& group, const std::set<std::string>& hidden) {
  // Without marks no name needs normalizing.
  return !hidden.empty() && group.state != HealthState::broken && hidden.contains(normalizedName(group.name));
}

AggregateState iconState(const std::vector<HealthState>& states, bool anyDiffers) {
  // Without states there is nothing to report, even with anyDiffers set; aggregateState would
  // answer unknown here.
  if (states.empty()) {
    return AggregateState::allHealthy;
  }
  std::vector<HealthState> mapped;
  mapped.reserve(states.size());
  for (const auto state : states) {
    mapped.push_back(state == HealthState::unknown || state == HealthState::needsApp ? HealthState::healthy
                                                                                     : state);
  }
  switch (aggregateState(mapped)) {
  case HealthState::broken:
    return AggregateState::broken;
  case HealthState::degraded:
    return AggregateState::degradedOrUnknown;
  default:
    // Folds other than broken and degraded end here, so groups that are all paused or off also
    // show allHealthy unless anyDiffers is set.
    return anyDiffers ? AggregateState::attention : AggregateState::allHealthy;
  }
}

AggregateState aggregate(const std::vector<ServerGroup>& groups, const std::set<std::string>& hidden) {
  std::vector<HealthState> states;
  bool anyDiffers = false;
  for (const auto& group : groups) {
    // A hidden group is left out entirely, its differing setups included. With all groups hidden
    // the states are empty and the icon shows allHealthy.
    if (isHidden(group, hidden)) {
      continue;
    }
    const bool quiet = group.signedInByAgent() || group.needsVariable();
    // Being quiet changes the state alone: attentionWhileHealthy of the same group can still turn
    // the icon to attention.
    states.push_back(quiet ? HealthState::healthy : group.state);
    anyDiffers = anyDiffers || group.attentionWhileHealthy();
  }
  return iconState(states, anyDiffers);
}

std::optional<std::string> widgetLogo(std::string_view label) {
  if (auto logo = AgentBadge::forLabel(label).logoName) {
    return logo;
  }
  for (const auto& [key, display] : AgentBadge::displayNames()) {
    // The " (" or middle dot after the display name prevents partial matches: for a display name
    // "Foo", "Foo (work)" matches and "Foobar" doesn't. A match without a logo lets the search go
    // on.
    const bool matches =
        label == display || label.starts_with(display + " (") || label.starts_with(display + " \u00B7 ");
    if (!matches) {
      continue;
    }
    if (auto logo = AgentBadge::forLabel(key).logoName) {
      return logo;
    }
  }
  return std::nullopt;
}

std::vector<std::string> serverlessAgents(const std::vector<ServerGroup>& groups,
                                          const std::vector<std::string>& installedEmptyAgents) {
  if (installedEmptyAgents.empty()) {
    return {};
  }
  std::set<std::string> declaring;
  for (const auto& group : groups) {
    for (const auto& source : group.sources) {
      // Labels are reduced to the bare agent to compare with the installed names. Sources of
      // paused or off servers count too, as assembleGroup adds one per member.
      declaring.insert(AgentBadge::bareAgent(source.agent));
    }
  }
  std::vector<std::string> result;
  for (const auto& agent : installedEmptyAgents) {
    if (!declaring.contains(agent)) {
      result.push_back(agent);
    }
  }
  return result;
}

std::vector<std::string> serverlessAgentsOnPanel(const std::vector<ServerGroup>& groups,
                                                 const std::vector<std::string>& installedEmptyAgents) {
  auto agents = serverlessAgents(groups, installedEmptyAgents);
  // Erases from this call's own list, so the caller's installed agents stay unchanged.
  std::erase_if(agents, [](const std::string& agent) {
    return AgentRegistry::settingsOnlyWhenEmpty().contains(agent);
  });
  return agents;
}

} // namespace torvik::ServerGrouping

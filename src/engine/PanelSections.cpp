/*
 * Sorts server groups into the panel's sections. build() drops the groups the query does not find,
 * puts each remaining one in exactly one bucket, sorts the buckets and returns those that are not
 * empty. needsYouRank() decides both who enters the first section and the order inside it, and
 * worstNeedsYouRank() reduces a whole list to its most urgent rank. Nothing is kept between calls.
 */
#include "engine/PanelSections.h"

#include "model/NormalizedName.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik {

std::string_view rawValue(PanelSection::Kind kind) {
  switch (kind) {
  case PanelSection::Kind::needsYou:
    return "needsYou";
  case PanelSection::Kind::pinned:
    return "pinned";
  case PanelSection::Kind::everythingElse:
    return "everythingElse";
  case PanelSection::Kind::turnedOff:
    return "turnedOff";
  }
  return "needsYou";
}

namespace PanelSections {

namespace {

bool sinks(const ServerGroup& group) {
  return group.state == HealthState::selfManaged || group.state == HealthState::paused;
}

void sortByName(std::vector<ServerGroup>& groups) {
  // Names that differ only in letter case compare equal; the stable sort keeps them in the order
  // they came in.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ServerGroup& a, const ServerGroup& b) { return namedBefore(a.name, b.name); });
}

} // namespace

bool isQuiet(const ServerGroup& group) {
  return group.signedInByAgent() || group.needsVariable();
}

std::optional<int> needsYouRank(const ServerGroup& group) {
  switch (group.state) {
  case HealthState::broken:
    return 0;
  case HealthState::degraded:
    // A quiet group gets no rank, so build() passes it on to the pinned or the remaining servers.
    return isQuiet(group) ? std::nullopt : std::optional<int>(1);
  case HealthState::healthy:
    return group.differs.empty() && group.sessionDrops.empty() ? std::nullopt : std::optional<int>(2);
  default:
    return std::nullopt;
  }
}

bool matches(const ServerGroup& group, std::string_view query) {
  const std::string trimmed = Unicode::trimmed(query);
  // The blank test must use the trimmed text: a query of spaces finds every group instead of
  // searching for a space.
  if (trimmed.empty() || Unicode::localizedStandardContains(group.name, trimmed)) {
    return true;
  }
  for (const auto& label : group.sourceLabels) {
    if (Unicode::localizedStandardContains(label, trimmed)) {
      return true;
    }
  }
  return std::any_of(group.tools.begin(), group.tools.end(), [&](const MCPToolInfo& tool) {
    return Unicode::localizedStandardContains(tool.name, trimmed);
  });
}

std::vector<PanelSection> build(const std::vector<ServerGroup>& groups,
                                const std::set<std::string>& pinned,
                                PanelFilter filter,
                                std::string_view query) {
  std::vector<ServerGroup> needsYou;
  std::vector<ServerGroup> pinnedOnes;
  std::vector<ServerGroup> rest;
  std::vector<ServerGroup> off;
  for (const auto& group : groups) {
    if (!matches(group, query)) {
      continue;
    }
    // The order of these tests settles overlaps: a pinned server that is broken goes under
    // needsYou, and a pinned one that is off goes under turnedOff.
    if (needsYouRank(group)) {
      needsYou.push_back(group);
    } else if (group.state == HealthState::off) {
      off.push_back(group);
    } else if (pinned.contains(normalizedName(group.name))) {
      pinnedOnes.push_back(group);
    } else {
      rest.push_back(group);
    }
  }

  std::stable_sort(needsYou.begin(), needsYou.end(), [](const ServerGroup& a, const ServerGroup& b) {
    // Dereferencing is valid because only groups with a rank enter this bucket. Rank goes before
    // name: a broken "Zeta" (0) comes ahead of a degraded "Alpha" (1).
    const int rankA = *needsYouRank(a);
    const int rankB = *needsYouRank(b);
    return rankA != rankB ? rankA < rankB : namedBefore(a.name, b.name);
  });
  sortByName(pinnedOnes);
  std::stable_sort(rest.begin(), rest.end(), [](const ServerGroup& a, const ServerGroup& b) {
    // Servers run by their own app and paused ones sink below the others.
    return sinks(a) != sinks(b) ? !sinks(a) : namedBefore(a.name, b.name);
  });
  sortByName(off);

  std::vector<PanelSection> sections;
  // The bucket is moved from, so it can be added only once. The order of the calls below is the
  // order of the sections.
  const auto add = [&sections](PanelSection::Kind kind, std::vector<ServerGroup>& bucket) {
    if (!bucket.empty()) {
      sections.push_back(PanelSection{kind, std::move(bucket)});
    }
  };
  add(PanelSection::Kind::needsYou, needsYou);
  if (filter == PanelFilter::all) {
    add(PanelSection::Kind::pinned, pinnedOnes);
    add(PanelSection::Kind::everythingElse, rest);
    add(PanelSection::Kind::turnedOff, off);
  }
  return sections;
}

std::optional<int> worstNeedsYouRank(const std::vector<ServerGroup>& groups) {
  std::optional<int> worst;
  for (const auto& group : groups) {
    const auto rank = needsYouRank(group);
    // The smaller number is the more urgent: ranks 2, none and 0 give 0.
    if (rank && (!worst || *rank < *worst)) {
      worst = rank;
    }
  }
  return worst;
}

bool namedBefore(std::string_view a, std::string_view b) {
  return Unicode::localizedCaseInsensitiveCompare(a, b) < 0;
}

} // namespace PanelSections

} // namespace torvik

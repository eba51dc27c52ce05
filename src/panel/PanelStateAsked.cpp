// The servers that agents' waiting asks are about. Each waits for the user's answer, so the
// Servers tab lists it under "Needs you" whatever its state, and a hidden one too: the tray says an
// agent asks something, and the panel opened from it shows where without a search, also while it
// shows only what needs the user.
#include "model/NormalizedName.h"
#include "panel/PanelState.h"

#include <algorithm>

namespace torvik {

std::set<std::string> PanelState::askedKeys() const {
  std::set<std::string> keys;
  if (m_asks == nullptr) {
    return keys;
  }
  for (const AgentAsk& ask : m_asks->allWaiting()) {
    keys.insert(normalizedName(ask.server));
  }
  return keys;
}

std::vector<ServerGroup> PanelState::askedOutsideNeedsYou(const std::set<std::string>& asked) const {
  std::vector<ServerGroup> groups;
  if (asked.empty()) {
    return groups;
  }
  const auto& visible = visibleGroups();
  for (const ServerGroup& group : m_engine.groups()) {
    if (!asked.contains(normalizedName(group.name))) {
      continue;
    }
    const bool shown = std::any_of(visible.begin(), visible.end(),
                                   [&group](const ServerGroup& one) { return one.name == group.name; });
    if (!shown || !PanelSections::needsYouRank(group)) {
      groups.push_back(group);
    }
  }
  return groups;
}

std::vector<PanelSection> PanelState::withAskedServers(std::vector<PanelSection> sections) const {
  std::vector<ServerGroup> asked = askedOutsideNeedsYou(askedKeys());
  std::erase_if(asked, [this](const ServerGroup& group) { return !PanelSections::matches(group, m_query); });
  if (asked.empty()) {
    return sections;
  }
  std::stable_sort(asked.begin(), asked.end(), [](const ServerGroup& a, const ServerGroup& b) {
    return PanelSections::namedBefore(a.name, b.name);
  });
  // Out of the section their state put them in, into "Needs you" after the others there.
  for (PanelSection& section : sections) {
    std::erase_if(section.groups, [&asked](const ServerGroup& group) {
      return std::any_of(asked.begin(), asked.end(),
                         [&group](const ServerGroup& one) { return one.name == group.name; });
    });
  }
  std::erase_if(sections, [](const PanelSection& section) { return section.groups.empty(); });
  if (sections.empty() || sections.front().kind != PanelSection::Kind::needsYou) {
    sections.insert(sections.begin(), PanelSection{PanelSection::Kind::needsYou, {}});
  }
  std::vector<ServerGroup>& needsYou = sections.front().groups;
  needsYou.insert(needsYou.end(), std::make_move_iterator(asked.begin()),
                  std::make_move_iterator(asked.end()));
  return sections;
}

} // namespace torvik

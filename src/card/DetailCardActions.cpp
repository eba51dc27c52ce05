// The actions row at the foot of the detail card and the setup comparison.

#include "card/DetailCard.h"
#include "model/AgentBadge.h"
#include "panel/PanelState.h"

#include <algorithm>

namespace torvik::DetailCard {

namespace {

/// Every occurrence of the home folder followed by "/" written as "~/".
std::string homeShortened(std::string text, const std::string& home) {
  // With an empty home the search text would be a bare "/", and each slash in the text would
  // become "~/".
  if (home.empty()) {
    return text;
  }
  const std::string from = home + "/";
  // The search resumes two characters on, just past the "~/" it wrote, so written text isn't
  // scanned again. With home "/home/a", "/home/a/x:/home/a/y" first becomes "~/x:/home/a/y" and
  // then "~/x:~/y".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 2)) {
    text.replace(at, from.size(), "~/");
  }
  return text;
}

} // namespace

std::vector<CardActionView> actions(const PanelState& state, const ServerGroup& group) {
  using Kind = CardActionView::Kind;
  std::vector<CardActionView> row;
  const bool awaitingFile = std::any_of(group.sources.begin(), group.sources.end(),
                                        [](const GroupSource& source) { return source.awaitingFileOK; });
  if (awaitingFile) {
    row.push_back({Kind::allowFile, "Allow this file", "checkmark.shield"});
  }
  // A group that is off, or paused other than by the user, gets neither Resume nor Check again.
  // Its row still holds Pin and Hide, which are added whatever the state.
  if (group.state == HealthState::paused && group.isPausedByUser()) {
    row.push_back({Kind::resume, "Resume", "play"});
  } else if (group.state != HealthState::off && group.state != HealthState::paused) {
    const bool checking = state.checkingNames().contains(group.name);
    row.push_back({Kind::checkAgain, "Check again", "arrow.clockwise", false, checking, !checking});
  }
  const bool pinned = state.isPinned(group.name);
  row.push_back({Kind::pin, pinned ? "Unpin" : "Pin", pinned ? "pin.slash" : "pin"});
  row.push_back({Kind::hide, "Hide", "eye.slash"});
  return row;
}

// Gives one row per declaration, in the order of CardText::usedByOrder, which the "Used by" block
// also follows.
std::vector<CardCompareRowView> compareRows(const ServerGroup& group, const std::string& home) {
  std::vector<CardCompareRowView> rows;
  for (const auto& source : CardText::usedByOrder(group)) {
    CardCompareRowView row;
    row.configID = source.configID;
    row.badgeLabel = source.agent;
    row.name = AgentBadge::displayLabel(source.label);
    row.transport = std::string(rawValue(source.transport));
    row.differs = std::any_of(group.differs.begin(), group.differs.end(),
                              [&source](const DiffNote& note) { return note.label == source.label; });
    row.target = source.target.empty() ? "(nothing set)" : homeShortened(source.target, home);
    std::vector<std::string> names = CardText::maskedEnv(source.envKeys);
    // Header names go after the environment names in one list, so a row shows both kinds as a
    // single block.
    for (auto& header : CardText::maskedHeaders(source.headerKeys)) {
      names.push_back(std::move(header));
    }
    if (!names.empty()) {
      std::string joined;
      for (const auto& name : names) {
        // The line break goes before each name but the first: "A" and "B" give "A\nB", with no
        // break at the end.
        joined += (joined.empty() ? "" : "\n") + name;
      }
      row.names = std::move(joined);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

} // namespace torvik::DetailCard

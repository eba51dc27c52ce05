// The "Used by" and tools blocks of the detail card.

#include "card/DetailCard.h"
#include "masking/SecretMask.h"
#include "model/AgentBadge.h"
#include "model/UsageWindow.h"
#include "panel/PanelState.h"
#include "platform/Numbers.h"
#include "usage/UsageText.h"

#include <algorithm>

namespace torvik::DetailCard {

namespace {

// Used tools beyond this many move behind the "more" line: with 8 used tools, 5 show and the line
// says "+3 more".
constexpr std::size_t kToolRowsShown = 5;

using HiddenMap = std::map<std::string, std::set<std::string>>;

// The panel state's hidden tools belong to one named group. For another group this gives an empty
// map, so the rows get no notes about hidden tools and the tools block offers no hide switches.
// Both blocks read the map through here and so agree.
HiddenMap shownHidden(const PanelState& state, const ServerGroup& group) {
  return state.hiddenToolsGroup() == group.name ? state.hiddenTools() : HiddenMap();
}

std::optional<std::string>
toolNote(const ServerGroup& group, const GroupSource& source, const HiddenMap& hidden) {
  if (source.state == HealthState::off) {
    return std::nullopt;
  }
  std::optional<std::string> note;
  // A missing entry and an empty one mean different things. If a hides one tool, b has an empty
  // set and c has no entry, a gets "1 tool hidden", b no note and c the "Sees all" note. When no
  // set holds a tool, c gets no such note either.
  if (const auto entry = hidden.find(source.configID); entry != hidden.end()) {
    const auto n = static_cast<uint64_t>(entry->second.size());
    if (n == 1) {
      note = "1 tool hidden";
    } else if (n > 1) {
      note = Numbers::text(n) + " tools hidden";
    }
  } else if (std::any_of(hidden.begin(), hidden.end(), [](const auto& one) { return !one.second.empty(); })) {
    note = "Sees all " + Numbers::text(static_cast<uint64_t>(group.tools.size())) +
           " tools: can't hide single tools";
  }
  // The filter's words extend a note about hidden tools, as in "2 tools hidden through torvik's
  // filter", or stand alone with a capital letter when there is none.
  if (source.filter == GroupSource::FilterState::on) {
    return note ? *note + " through torvik's filter" : "Through torvik's filter";
  }
  return note;
}

CardUsedByRowView usedByRow(const PanelState& state,
                            const ServerGroup& group,
                            const GroupSource& source,
                            const HiddenMap& hidden,
                            const std::string& home) {
  CardUsedByRowView row;
  row.configID = source.configID;
  row.badgeLabel = source.agent;
  row.name = AgentBadge::displayLabel(source.label);
  const bool off = source.state == HealthState::off;
  // The order decides which line wins. A switch note replaces the path as well as "Turned off",
  // and statusIsPath is then left unset because the text isn't a path. A source that is off shows
  // "Turned off" even if it has a path.
  if (const auto note = state.switchNotes().find(source.configID); note != state.switchNotes().end()) {
    row.statusLine = note->second;
  } else if (!off && !source.path.empty()) {
    row.statusLine = CardText::shortPath(source.path, home);
    row.statusIsPath = true;
  } else if (off) {
    row.statusLine = "Turned off";
  }
  row.toolNote = toolNote(group, source, hidden);
  row.projectNote = state.projectOffNote(group.name, source);
  if (row.projectNote) {
    row.projectHelp = *row.projectNote + ". Turned off with /mcp in Claude Code; torvik only shows it.";
  }
  if (source.canSwitch && state.switchesEnabled()) {
    // turnsOn is what a click would do, while the switch's first value is how it stands now, so
    // the two are opposites: an off source has turnsOn true and a switch drawn as off.
    row.turnsOn = off;
    row.flip = CardSwitchView{!off, (off ? "Turn on in " : "Turn off in ") + row.name, row.name + " switch"};
  }
  row.differs = std::any_of(group.differs.begin(), group.differs.end(),
                            [&source](const DiffNote& note) { return note.label == source.label; });
  row.path = source.path;
  if (!source.path.empty()) {
    row.pathHelp = source.path + "\nRight-click for options";
  }
  return row;
}

/// The count column's number: "never" for a tool never called, else the compact count.
std::string callCount(const CardText::ToolRow& row) {
  // Needs row.calls to hold a value, which toolRow checks before calling. A count of 0 with a last
  // day isn't "never": the tool was called at some time, so the number is shown.
  if (*row.calls == 0 && !row.lastDay) {
    return "never";
  }
  return UsageText::compact(*row.calls);
}

// `tools`: the names of the server's tools, which a description shows as they are.
CardToolRowView toolRow(const CardText::ToolRow& row,
                        bool canHide,
                        const DetailCard::Context& context,
                        const std::vector<std::string>& tools) {
  CardToolRowView view;
  view.name = row.tool.name;
  view.dimmed = row.hiddenEverywhere;
  const std::string description = SecretMask::scrub(row.tool.description, {}, tools);
  // The test is on the raw description, so only a tool that came without one falls back to its
  // name.
  view.help = row.tool.description.empty() ? row.tool.name : description;
  // Being hidden somewhere takes the second line from the description, which can then still be
  // read in the help text.
  if (!row.hiddenIn.empty()) {
    view.secondLine = "Hidden in " + CardText::list(row.hiddenIn);
    view.secondLineIsHiddenIn = true;
  } else if (const std::string first = row.tool.firstLineDescription(); !first.empty()) {
    view.secondLine = SecretMask::scrub(first, {}, tools);
  }
  // A row without a count leaves these fields as they were constructed, which is not the same as a
  // count of 0: that one shows "never" or the number.
  if (row.calls) {
    view.count = callCount(row);
    view.countActive = *row.calls > 0;
    view.lastUsed = CardText::lastUsed(row.lastDay, context.now, context.zone);
    view.countHelp = row.lastDay ? "Calls in the Usage window; last used " + view.lastUsed.value_or("")
                                 : "No call on record";
  }
  if (canHide) {
    // The switch stands on while the tool is visible to at least some agents. Its name goes into
    // exactly one of flipHide and flipShow, so a flip hides a visible tool and shows one that is
    // hidden everywhere.
    const bool on = !row.hiddenEverywhere;
    view.flip = CardSwitchView{on,
                               on ? "Hide " + row.tool.name + " from your agents"
                                  : "Show " + row.tool.name + " to your agents again",
                               row.tool.name + " switch"};
    (on ? view.flipHide : view.flipShow).push_back(row.tool.name);
  }
  return view;
}

std::vector<CardToolRowView> toolRows(const std::vector<CardText::ToolRow>& rows,
                                      bool canHide,
                                      const DetailCard::Context& context,
                                      const std::vector<std::string>& tools) {
  std::vector<CardToolRowView> views;
  for (const auto& row : rows) {
    views.push_back(toolRow(row, canHide, context, tools));
  }
  return views;
}

std::vector<std::string> toolNames(const std::vector<CardText::ToolRow>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) {
    names.push_back(row.tool.name);
  }
  return names;
}

// Serves both the unused and the hidden tools; `hides` picks the direction of the button. The
// names behind the button come from `rows`, not from the rows drawn, so the button acts on the
// whole group even while the fold is closed.
CardToolFoldView fold(std::string title,
                      bool expanded,
                      const std::vector<CardText::ToolRow>& rows,
                      bool canHide,
                      bool hides,
                      const DetailCard::Context& context,
                      const std::vector<std::string>& tools) {
  CardToolFoldView view;
  view.title = std::move(title);
  view.expanded = expanded;
  view.help = expanded ? "Fold these tools" : "Show these tools";
  if (canHide) {
    const std::string count = Numbers::text(static_cast<uint64_t>(rows.size()));
    view.buttonTitle = (hides ? "Hide all " : "Show all ") + count;
    view.buttonHelp = hides ? "Hide every tool in this group" : "Show every hidden tool again";
    (hides ? view.hide : view.show) = toolNames(rows);
  }
  // Row views are built only for an open fold; a closed one has just its title, help and button.
  if (expanded) {
    view.rows = toolRows(rows, canHide, context, tools);
  }
  return view;
}

} // namespace

CardUsedByView
usedBy(const PanelState& state, const ServerGroup& group, bool expanded, const std::string& home) {
  CardUsedByView view;
  view.title = CardText::usedByTitle(group);
  if (const auto everywhere = CardText::everywhereSwitch(group); everywhere && state.switchesEnabled()) {
    view.everywhereLabel = "All " + Numbers::text(everywhere->count);
    // The switch shows the present position, so it is drawn as off when the action would turn
    // everything on.
    view.everywhere =
        CardSwitchView{!everywhere->turnOn, everywhere->actionTitle(), everywhere->actionTitle()};
    view.everywhereTurnsOn = everywhere->turnOn;
  }
  const HiddenMap hidden = shownHidden(state, group);
  const auto shown = CardText::usedByRows(group, expanded);
  for (const auto& source : shown.rows) {
    view.rows.push_back(usedByRow(state, group, source, hidden, home));
  }
  view.folded = shown.folded;
  if (shown.folded > 0) {
    const std::string count = Numbers::text(shown.folded);
    view.moreTitle = "+" + count + " more";
    view.moreSpoken = "Show " + count + " more agents";
    const auto ordered = CardText::usedByOrder(group);
    // Starting at the number of rows shown is right only while usedByRows returns the leading part
    // of usedByOrder. With four sources and three shown, the help names just the fourth; a
    // different order in either would name the wrong agents.
    for (std::size_t i = shown.rows.size(); i < ordered.size(); ++i) {
      view.moreHelp += (view.moreHelp.empty() ? "" : ", ") + AgentBadge::displayLabel(ordered[i].label);
    }
  }
  return view;
}

CardToolsView
tools(const PanelState& state, const ServerGroup& group, const CardFolds& folds, const Context& context) {
  CardToolsView view;
  const HiddenMap hidden = shownHidden(state, group);
  // An empty map also covers a state that holds another group's hidden tools, so no switch is
  // offered on data that isn't this group's.
  const bool canHide = state.switchesEnabled() && !hidden.empty() && group.state != HealthState::off;
  const UsageWindow window = state.usageWindow();
  const auto usage = window == UsageWindow::off ? std::nullopt : state.toolUsage(group.name, context.now);
  std::map<std::string, std::string> labels;
  for (const auto& source : group.sources) {
    // emplace keeps the first label when a configID turns up twice.
    labels.emplace(source.configID, source.label);
  }
  const auto sections = CardText::toolSections(group.tools, usage, hidden, labels);

  // The title and both notices are set before the return for a group without tools, so they appear
  // there too.
  view.title = CardText::toolsTitle(static_cast<int64_t>(group.tools.size()),
                                    static_cast<int64_t>(sections.hiddenRows.size()));
  if (usage) {
    if (const auto calls = CardText::callsWindowTitle(window)) {
      view.title += " \u00B7 " + *calls;
    }
  }
  if (state.switchesEnabled()) {
    view.setUpNotice = CardText::filterNotice(group);
    view.removeNotice = CardText::filteredLine(group);
  }
  if (group.tools.empty()) {
    view.emptyLine =
        group.state == HealthState::unknown ? "Tools show up after the first check." : "No tools reported.";
    return view;
  }

  // The names of all the group's tools, not just those of one section, since a description in any
  // section may mention any of them.
  std::vector<std::string> names;
  names.reserve(group.tools.size());
  for (const MCPToolInfo& tool : group.tools) {
    names.push_back(tool.name);
  }
  const auto& used = sections.usedRows;
  const bool hasMore = used.size() > kToolRowsShown;
  // The boundary between the rows on show and the rest. With five used tools or fewer it is the
  // end, so no "more" line is made.
  const auto firstRows = hasMore ? used.begin() + kToolRowsShown : used.end();
  view.used = toolRows(std::vector<CardText::ToolRow>(used.begin(), firstRows), canHide, context, names);
  if (hasMore && !folds.allTools) {
    const auto folded = static_cast<int64_t>(used.size() - kToolRowsShown);
    view.moreTitle = "+" + Numbers::text(folded) + " more";
    view.moreHelp = CardText::showMoreHelp(folded);
  } else if (hasMore) {
    // Opening the list doesn't enlarge view.used: with seven used tools it keeps five and
    // view.more gets the other two.
    view.moreTitle = "Show less";
    view.moreHelp = "Show only the first " + Numbers::text(static_cast<uint64_t>(kToolRowsShown));
    view.moreExpanded = true;
    view.more = toolRows(std::vector<CardText::ToolRow>(firstRows, used.end()), canHide, context, names);
  }
  if (!sections.unusedRows.empty()) {
    // The unused fold offers to hide its tools and the hidden fold below to show them again, hence
    // the opposite flags. An empty section makes no fold.
    view.unused = fold(CardText::unusedTitle(window) + " \u00B7 " +
                           Numbers::text(static_cast<uint64_t>(sections.unusedRows.size())),
                       folds.unusedTools, sections.unusedRows, canHide, true, context, names);
  }
  if (!sections.hiddenRows.empty()) {
    view.hidden = fold("Hidden \u00B7 " + Numbers::text(static_cast<uint64_t>(sections.hiddenRows.size())),
                       folds.hiddenTools, sections.hiddenRows, canHide, false, context, names);
  }
  return view;
}

} // namespace torvik::DetailCard

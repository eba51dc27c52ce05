#pragma once

#include "model/CardText.h"
#include "model/HealthState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// A colour role of the card; the view layer maps it to the theme: text in badText, warnText,
/// goodText or textSecondary, tone fills in statusBroken, statusDegraded, statusHealthy or
/// textSecondary.
enum class CardTone { broken, degraded, healthy, neutral };

/// A small on/off switch: its position, its tooltip and its spoken name.
struct CardSwitchView {
  bool isOn = false;
  std::string help;
  std::string spoken;
  bool operator==(const CardSwitchView&) const = default;
};

/// The title row and the grey line under it.
struct CardHeaderView {
  std::string name;
  HealthState markState = HealthState::unknown; ///< the mark's state (needs-app look for a variable)
  bool checking = false;
  std::string word; ///< the state word, also the mark's spoken word
  CardTone wordTone = CardTone::neutral;
  std::string subLine;
  bool isPinned = false; ///< for the header's context menu
  bool operator==(const CardHeaderView&) const = default;
};

/// The box that says why the server fails.
struct CardWhyBoxView {
  std::string title;
  std::vector<std::string> lines;
  CardTone tone = CardTone::neutral;
  std::optional<std::string> nextStep;   ///< "Next step: …"
  std::optional<std::string> revealPath; ///< the failing config file, in full
  std::string revealTitle;               ///< "Show ~/… in File Manager"
  bool copyButtons = false;              ///< "Ask an agent" and "Copy errors"
  bool operator==(const CardWhyBoxView&) const = default;
};

/// The box about agents that set the server up differently.
struct CardDiffersBoxView {
  std::string sentence;
  std::optional<std::string> nextStep;
  bool operator==(const CardDiffersBoxView&) const = default;
};

/// One waiting ask of an agent. Only asks that can still be answered are listed.
struct CardAskRowView {
  std::string id;
  std::string badgeLabel; ///< the agent label its badge is drawn for
  std::string title;
  std::string reason; ///< in curly quotes
  std::string when;
  /// The card's switch of what it asks about, by its spoken or object name (a tool's, or the
  /// server's for all agents or its one agent); empty in the ask window, which has no switches.
  std::string switchKey;
  bool operator==(const CardAskRowView&) const = default;
};

/// One declaration in "Used by".
struct CardUsedByRowView {
  std::string configID;
  std::string badgeLabel;
  std::string name;
  std::optional<std::string> statusLine;
  bool statusIsPath = false; ///< the status line is the config path (monospaced, cut in the middle)
  std::optional<std::string> toolNote;
  std::optional<std::string> projectNote;
  std::string projectHelp;
  std::optional<CardSwitchView> flip;
  bool turnsOn = false; ///< what flipping asks for
  bool differs = false;
  std::string path;     ///< the full config path; empty: no menu, no highlight, no tooltip
  std::string pathHelp; ///< the path and "Right-click for options"
  bool operator==(const CardUsedByRowView&) const = default;
};

/// The "Used by" block.
struct CardUsedByView {
  std::string title;
  std::optional<std::string> everywhereLabel; ///< "All 3"; none: no all-agents switch
  std::optional<CardSwitchView> everywhere;
  bool everywhereTurnsOn = false;
  std::vector<CardUsedByRowView> rows;
  int64_t folded = 0;
  std::string moreTitle;  ///< "+2 more"
  std::string moreHelp;   ///< the folded agents
  std::string moreSpoken; ///< "Show 2 more agents"
  bool operator==(const CardUsedByView&) const = default;
};

/// One tool.
struct CardToolRowView {
  std::string name;
  bool dimmed = false;                   ///< hidden everywhere
  std::optional<std::string> secondLine; ///< "Hidden in …" or the masked first line of its description
  bool secondLineIsHiddenIn = false;
  std::string help; ///< the masked description, or the name
  std::optional<std::string> count;
  bool countActive = false; ///< called at least once in the window
  std::optional<std::string> lastUsed;
  std::string countHelp;
  std::optional<CardSwitchView> flip;
  std::vector<std::string> flipHide; ///< what flipping plans
  std::vector<std::string> flipShow;
  bool operator==(const CardToolRowView&) const = default;
};

/// A folded section of tools: unused in the window, or hidden everywhere.
struct CardToolFoldView {
  std::string title;
  bool expanded = false;
  std::string help;
  std::optional<std::string> buttonTitle; ///< "Hide all 4" / "Show all 2"; none: no button
  std::string buttonHelp;
  std::vector<std::string> hide; ///< what the button plans
  std::vector<std::string> show;
  std::vector<CardToolRowView> rows; ///< empty while folded
  bool operator==(const CardToolFoldView&) const = default;
};

/// The tools block.
struct CardToolsView {
  std::string title;
  std::optional<std::string> setUpNotice;
  std::optional<std::string> removeNotice;
  std::optional<std::string> emptyLine;
  std::vector<CardToolRowView> used;    ///< the first five of the tools used, or all when no more
  std::optional<std::string> moreTitle; ///< "+2 more" or "Show less"
  /// The tools used past the first five, shown below the "Show less" row while it is open: the
  /// row comes before what it shows, so Tab reaches them next.
  std::vector<CardToolRowView> more;
  std::string moreHelp;
  bool moreExpanded = false;
  std::optional<CardToolFoldView> unused;
  std::optional<CardToolFoldView> hidden;
  bool operator==(const CardToolsView&) const = default;
};

/// A button of the actions row.
struct CardActionView {
  enum class Kind { allowFile, resume, checkAgain, pin, hide };
  Kind kind = Kind::hide;
  std::string title;
  std::string symbol;
  bool iconOnly = true;
  bool spinning = false;
  bool enabled = true;
  bool operator==(const CardActionView&) const = default;
};

/// One declaration in the setup comparison.
struct CardCompareRowView {
  std::string configID;
  std::string badgeLabel;
  std::string name;
  std::string transport;
  bool differs = false;
  std::string target;               ///< "~/" for the home folder, "(nothing set)" when empty
  std::optional<std::string> names; ///< masked environment and header names, one a line
  bool operator==(const CardCompareRowView&) const = default;
};

/// The diff block line of a switch preview.
struct SwitchDiffLineView {
  std::string text;
  CardTone tone = CardTone::neutral; ///< healthy: added, broken: removed
  bool operator==(const SwitchDiffLineView&) const = default;
};

/// One file of a switch preview.
struct SwitchChangeRowView {
  std::string path;
  bool dimmed = false;
  std::optional<bool> ticked; ///< none: the plan has no ticks
  std::string tickHelp;
  std::string tickSpoken;
  std::string badgeLabel;
  std::string agents;
  std::string what;
  std::string when;
  std::optional<std::string> shortPath; ///< with its diff lines, while the exact change shows
  std::vector<SwitchDiffLineView> diff;
  bool operator==(const SwitchChangeRowView&) const = default;
};

/// An agent that cannot take part in a tool edit.
struct SwitchSkippedRowView {
  std::string label;
  std::string badgeLabel;
  std::string message;
  bool operator==(const SwitchSkippedRowView&) const = default;
};

/// The switch preview and its button bar.
struct SwitchSheetView {
  std::optional<std::string> askBadgeLabel; ///< set with the two lines below when an agent asked
  std::string askedLine;
  std::string askReason;
  std::string title;
  std::optional<std::string> reassurance;
  std::vector<SwitchChangeRowView> changes;
  std::vector<SwitchSkippedRowView> skipped;
  std::optional<std::string> toggleTitle; ///< none: no exact-change row
  bool toggleExpanded = false;
  std::string toggleHelp;
  std::vector<std::string> notes;
  std::optional<std::string> error;
  std::optional<std::string> backupLine;

  /// Said once the plan, ticked as shown, is written: "Hide get-env in everything: done."; empty
  /// for a plan without changes.
  std::string doneText;
  /// The card's switch the plan flips, by its spoken name ("get-env switch") or, for the switch of
  /// every agent, its object name ("everywhereSwitch"); empty when the plan flips no one switch.
  std::string switchKey;

  std::string dismissTitle;  ///< "Cancel" or "Close"
  bool dismissActive = true; ///< inert while the switch is written
  std::optional<std::string> confirmTitle;
  bool confirmEnabled = false;
  /// Why the confirm button cannot act while the plan stands as ticked (no file is ticked); none
  /// while it can, or while the plan is being written.
  std::optional<std::string> confirmBlocked;
  bool operator==(const SwitchSheetView&) const = default;
};

/// Everything the detail card draws for one server at one moment.
struct CardView {
  enum class Mode { details, compare, sheet };
  Mode mode = Mode::details;

  CardHeaderView header;
  std::optional<CardWhyBoxView> why;
  std::optional<CardDiffersBoxView> differs;
  std::optional<std::string> markedHelp; ///< set when the "Marked as intended" line shows
  std::optional<std::string> quietNote;
  std::optional<std::string> httpWarning;
  std::vector<CardAskRowView> asks;
  std::optional<std::string> askRefusal; ///< why the last yes to an ask was declined
  CardUsedByView usedBy;
  CardToolsView tools;
  std::vector<CardActionView> actions;

  std::vector<CardCompareRowView> compare;
  std::optional<SwitchSheetView> sheet;

  bool operator==(const CardView&) const = default;
};

} // namespace torvik

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torvik {

namespace ParkedStore {

/// Where a parked entry stood among its neighbours; both absent when it was not recorded.
struct Place {
  std::optional<std::string> after;  ///< key of the member just before it; absent when it was first
  std::optional<std::string> before; ///< key of the member just after it; absent when it was last

  bool operator==(const Place&) const = default;
};

/// What cutting an entry that did not stand on lines of its own left between its neighbours in
/// the file: it goes back only where exactly this stands between the same two.
struct Gap {
  std::string text;
  std::optional<std::string> after;  ///< the member before it then; absent: the opening brace
  std::optional<std::string> before; ///< the member after it then; absent: the closing brace

  bool operator==(const Gap&) const = default;
};

/// What stood around a parked entry's value in its file, so that it goes back byte for byte.
struct Lines {
  /// What stood before its value: the blank and comment lines just above it, its indentation, its
  /// key and the colon, as written.
  std::string lead;
  /// What stood after its comma (after its value, when no comma followed it): the rest of the line
  /// it ends on, line break included.
  std::string trail;
  /// Absent when it stood on lines of its own. Else what cutting it left between its neighbours;
  /// `lead` then runs from the end of the member before it (or the opening brace) and `trail` up
  /// to the member after it (or the closing brace).
  std::optional<Gap> gap = std::nullopt;
  /// What stood between its value and its comma (`} ,`, `} /* x */ ,`): absent when no comma
  /// followed it and that is not known (a last one without a trailing comma). The last server
  /// of the object, the parked ones counted, has it only where the object ends in a trailing comma.
  std::optional<std::string> toComma = std::nullopt;
  /// The same of the server before it, the parked ones counted: where that server, left last
  /// without its comma, gets it back when this one goes back after it.
  std::string previousToComma = {};
  /// The line break its file used throughout once it was cut; absent where it used both or none.
  /// It goes back with the line breaks the file uses throughout then, where that is another.
  std::optional<std::string> lineBreak = std::nullopt;
  /// The spaces or tabs that began the line of the servers object's key once it was cut: one level
  /// of the file's indentation then. Absent where that key shared its line with other text. It
  /// goes back indented as the file is then, where the file was indented anew.
  std::optional<std::string> level = std::nullopt;

  bool operator==(const Lines&) const = default;
};

} // namespace ParkedStore

/// A change to the parked store that belongs to one file edit.
struct ParkedEdit {
  std::string agent;      ///< the agent's registry label; it names the agent's store file
  std::string configPath; ///< the config file the entry leaves or goes back to
  std::string name;       ///< the entry's key
  /// Present: store this exact entry text (it leaves the config); absent: remove it from the store.
  std::optional<std::string> raw;
  ParkedStore::Place place;
  /// The lines it stood on, when it stood on lines of its own (stored with it).
  std::optional<ParkedStore::Lines> lines = std::nullopt;

  bool operator==(const ParkedEdit&) const = default;
};

/// One whole-file edit of a plan, identified by its path.
struct SwitchChange {
  std::vector<std::string> agents; ///< display labels of the agents the edit is for
  std::string path;
  std::optional<std::string> before; ///< the text as planned against; absent when the file is created
  std::string after;
  std::string what;              ///< what happens to the entry
  std::string when;              ///< when the agent notices
  std::vector<std::string> diff; ///< at most 10 lines, each beginning "- " or "+ "
  std::vector<ParkedEdit> parked;
  bool ownFile = false;                       ///< one of torvik's own files: no backup is kept
  std::optional<std::string> emptiesHideFile; ///< hide file emptied once this change is written
  /// A server switch whose file comes back as it was when the server is switched back; false
  /// when `what` says what stays or may not come back.
  bool backAsItWas = true;

  bool operator==(const SwitchChange&) const = default;
};

/// The tool names a tool plan hides and shows again.
struct ToolEdit {
  std::vector<std::string> hide;
  std::vector<std::string> show;

  bool operator==(const ToolEdit&) const = default;
};

/// A previewable set of config-file edits. Neither `tools` nor `filter`: a server switch;
/// `filter` present: a filter plan; otherwise `tools` present: a tool plan.
struct SwitchPlan {
  std::string server; ///< the server's name as the user sees it
  bool turnOn = false;
  std::vector<SwitchChange> changes;
  std::vector<std::string> skipped;  ///< display labels of agents without a switch, each once
  std::vector<std::string> problems; ///< one sentence per file that could not be planned
  std::optional<ToolEdit> tools;
  std::optional<bool> filter; ///< true: set the filter up; false: remove it

  /// The preview's heading: "Turn off github in Cursor?", "Hide 2 tools in github?", …
  std::string title() const;
  /// The preview's line on what the user keeps.
  std::string reassuranceText() const;

  bool operator==(const SwitchPlan&) const = default;
};

} // namespace torvik

#pragma once

#include "discovery/SwitchMechanism.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

/// Per agent, the way one server entry is turned off and on. These are the reading operations
/// that discovery needs too; the text edits and their checks build on them.
namespace torvik::ServerSwitch {

/// The mechanism of one config (by its registry label and config id), or none when it cannot be
/// switched: built-in entries, entries found only by the folder scan (except Claude Code's and
/// Hermes profiles'), and agents without a switch.
std::optional<SwitchMechanism> mechanism(std::string_view agent, std::string_view configID, bool builtin);

/// A scanned Hermes profile config: "Hermes · …" label, "scan:" id under "/.hermes/profiles/"
/// with "/config.yaml:".
bool isHermesProfile(std::string_view agent, std::string_view configID);

/// The text parsed as JSON (object or array at the top), else as JSON with comments and trailing
/// commas; nothing when neither parses.
std::optional<nlohmann::json> jsonObject(std::string_view text);

/// A field of Claude Code's settings whose value is not of the shape Claude Code reads there.
struct UnreadField {
  std::string name;     ///< dotted, as the file spells it: "permissions.deny"
  std::string expected; ///< what Claude Code reads there: "a list", "an object", …
  bool operator==(const UnreadField&) const = default;
};

/// The first field whose value makes Claude Code ignore its whole settings file (a "permissions"
/// that is not an object, a permission list that is not a list, an approvals list that holds
/// anything but names, an "enableAllProjectMcpServers" that is neither true, false nor null);
/// nothing when it reads the file. Only these fields are judged: torvik reads no others.
std::optional<UnreadField> ignoredField(const nlohmann::json& settings);

/// Claude Code's settings as Claude Code reads them: strict JSON (a lone half of a surrogate pair
/// read as U+FFFD, as JavaScript reads it) with an object at the top and no field that makes it
/// ignore the file (`ignoredField`). Claude Code ignores a settings file with comments or trailing
/// commas too, so nothing in such a file counts (its deny list turns no server off and hides no
/// tool).
std::optional<nlohmann::json> claudeSettings(std::string_view text);

/// True when the text reads as JSON only once its comments and trailing commas are taken out.
bool needsCommentsTakenOut(std::string_view text);

/// True when the text holds nothing but blanks: Claude Code reads such a settings file as no
/// settings, as if it were missing.
bool isBlank(std::string_view text);

/// The server an element of "deniedMcpServers" turns off, as Claude Code reads it: an object
/// with a non-empty string "serverName" (the last one, where the key is written twice) and
/// neither "serverCommand" nor "serverUrl". Claude Code skips every other element (a plain name,
/// an object that names a server twice over) and still reads the rest of the list.
std::optional<std::string> deniedName(const nlohmann::json& element);

/// The servers that the settings' top-level "deniedMcpServers" list turns off, element by
/// element as Claude Code reads it (`deniedName`); empty when Claude Code does not read the
/// settings (`claudeSettings`) or the list is not a list.
std::set<std::string> deniedNames(std::string_view claudeSettings);

} // namespace torvik::ServerSwitch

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

/// Claude Code's settings as Claude Code reads them: strict JSON with an object at the top.
/// Claude Code ignores a settings file with comments or trailing commas, so nothing in such a
/// file counts (its deny list turns no server off and hides no tool).
std::optional<nlohmann::json> claudeSettings(std::string_view text);

/// True when the text reads as JSON only once its comments and trailing commas are taken out.
bool needsCommentsTakenOut(std::string_view text);

/// The names listed as {"serverName": …} objects in the settings' top-level "deniedMcpServers",
/// as Claude Code reads its settings (`claudeSettings`); empty when the text does not read so or
/// the list holds anything but objects.
std::set<std::string> deniedNames(std::string_view claudeSettings);

} // namespace torvik::ServerSwitch

/*
 * Decides whether an edited config text differs from the one before it by the requested switch of
 * one server and by nothing else. `verify` chooses the way by mechanism: YAML and TOML texts may
 * change by one line at most and are compared through two readers each, while for JSON the old
 * document is parsed, changed by `applyExpected` as the switch should change it, and compared with
 * the edited text. An edit of a single JSON member can be accepted earlier, from the changed
 * stretch alone. The functions keep no state between calls, and a text or entry that does not have
 * the needed shape gives false.
 */
#include "switches/ServerSwitchCheck.h"

#include "discovery/ServerSwitch.h"
#include "formats/MCPServersTOML.h"
#include "model/DiscoveredEntry.h"
#include "platform/Json.h"
#include "platform/Unicode.h"
#include "switches/ConfigLines.h"
#include "switches/JSONEditCheck.h"
#include "switches/ServerSwitchEdits.h"
#include "switches/StrictTOML.h"
#include "switches/StrictYAML.h"
#include "switches/ToolSwitch.h"

#include <set>

namespace torvik::ServerSwitch {

namespace {

using nlohmann::json;
using Kind = SwitchMechanism::Kind;

// Runs the cheap line count first, then compares the parsed trees, then looks at the flag itself,
// and leaves the last word to the strict reader.
bool verifyYAML(std::string_view before,
                std::string_view after,
                const std::string& section,
                std::string_view server,
                bool turnOn) {
  if (!changesAtMostOneLine(before, after)) {
    return false;
  }
  const std::optional<YAMLBlock::Node> old = YAMLBlock::parse(before);
  const std::optional<YAMLBlock::Node> now = YAMLBlock::parse(after);
  // With the server's "enabled" dropped from both trees, whatever still differs is a change the
  // switch must not make, such as another server's flag or a renamed key.
  if (!old || !now || droppingEnabled(*old, section, server) != droppingEnabled(*now, section, server)) {
    return false;
  }
  const YAMLBlock::Node* sectionNode = (*now)[section];
  const YAMLBlock::Node* entry = sectionNode != nullptr ? (*sectionNode)[server] : nullptr;
  // Two texts that both lack the server would compare equal above, so its presence is asked for
  // separately.
  if (entry == nullptr) {
    return false;
  }
  const YAMLBlock::Node* enabled = (*entry)[std::string_view("enabled")];
  const std::optional<std::string> word = enabled != nullptr && enabled->isScalar()
                                              ? std::optional(Unicode::lowercased(enabled->text))
                                              : std::nullopt;
  // A missing flag counts as on, so turning on accepts no word or "true", while turning off
  // insists on a written "false". Case does not matter: "False" passes for off, but "no" does not.
  if (turnOn ? word && *word != "true" : word != "false") {
    return false;
  }
  // What the agent's own reader sees: a strict reader must read both texts alike but for this
  // one value (a key written twice, in any spelling, or a line taken out of a string fails here).
  return StrictYAML::switchedEntry(before, after, section, server, turnOn);
}

// Only the names are compared, since the switched server's own table is expected to differ by its
// marker.
std::set<std::string> names(const MCPServersTOML::ServerTable& table) {
  std::set<std::string> keys;
  for (const auto& [name, entry] : table) {
    keys.insert(name);
  }
  return keys;
}

bool verifyTOML(std::string_view before, std::string_view after, std::string_view server, bool turnOn) {
  if (!changesAtMostOneLine(before, after)) {
    return false;
  }
  const MCPServersTOML::ServerTable old = MCPServersTOML::servers(before, true);
  const MCPServersTOML::ServerTable now = MCPServersTOML::servers(after, true);
  const auto entry = now.find(std::string(server));
  bool off = false;
  if (entry != now.end()) {
    const auto marker = entry->second.find(std::string(offMarkerKey));
    off = marker != entry->second.end() && *marker == true;
  }
  // `off != turnOn` holds when the marker agrees with the request: turning off needs `off` true,
  // turning on needs it false. A server missing from the edited text leaves `off` false, so
  // turning it off fails here.
  return off != turnOn && names(old) == names(now) &&
         StrictTOML::switchedServer(before, after, server, turnOn);
}

/// The object member under the key, made an empty object when it is missing or not an object.
/// Changed in place: the servers' object may hold most of a document of megabytes.
json& objectAt(json& root, const std::string& key) {
  // For a missing key `operator[]` inserts null, which the next check turns into an empty object.
  // The root must already be an object, or this access throws.
  json& member = root[key];
  if (!member.is_object()) {
    member = json::object();
  }
  return member;
}

bool isObjectWith(const json& root, const std::string& key, const std::string& server) {
  const auto found = root.find(key);
  return found != root.end() && found->is_object() && found->contains(server);
}

bool expectParkOutside(json& root,
                       const std::string& key,
                       const std::string& server,
                       bool turnOn,
                       const std::optional<std::string>& parkedValue) {
  // Turning on needs a place that is free and a parked text that parses to an object; a server
  // already in the file would otherwise be overwritten in the expected document.
  if (turnOn) {
    if (isObjectWith(root, key, server) || !parkedValue) {
      return false;
    }
    std::optional<json> value = jsonObject(*parkedValue);
    if (!value || !value->is_object()) {
      return false;
    }
    objectAt(root, key)[server] = std::move(*value);
  } else {
    if (!isObjectWith(root, key, server)) {
      return false;
    }
    // The servers object stays even when its last entry leaves: `{"mcpServers":{"a":{}}}` without
    // "a" is expected as `{"mcpServers":{}}`.
    root[key].erase(server);
  }
  return true;
}

// Moves the entry between the servers object and the one under `kParkedKey`; the direction only
// swaps source and target.
bool expectPark(json& root, const std::string& key, const std::string& server, bool turnOn) {
  const std::string source(turnOn ? std::string(kParkedKey) : key);
  const std::string target(turnOn ? key : std::string(kParkedKey));
  // The server must be in the source and not in the target: with a copy in both, the move would
  // overwrite one of them.
  if (!isObjectWith(root, source, server) || isObjectWith(root, target, server)) {
    return false;
  }
  json& from = root[source];
  // The move leaves a null under the name, so the erase that follows is needed for the member to
  // be gone.
  json entry = std::move(from[server]);
  from.erase(server);
  objectAt(root, target)[server] = std::move(entry);
  // Only the parking object disappears once it is empty. Turning off the last server leaves its
  // emptied servers object in place.
  if (turnOn && root[source].empty()) {
    root.erase(source);
  }
  return true;
}

bool namesServer(const json& element, const std::string& server) {
  return deniedName(element) == server;
}

// Turning on for "a" drops each element that names it, repeated ones too: a, b, a becomes b.
// Turning off keeps the list as it is when the server is already named, else appends one element
// at the end.
bool expectClaudeDeny(json& root, const std::string& server, bool turnOn) {
  const auto found = root.find("deniedMcpServers");
  const bool present = found != root.end();
  // A missing list, or a value that is no array, is read as an empty list. This is a copy, so the
  // root stays unchanged until the new list is assigned.
  const json list = present && found->is_array() ? *found : json::array();
  json kept = json::array();
  bool named = false;
  for (const json& element : list) {
    if (namesServer(element, server)) {
      named = true;
      if (turnOn) {
        continue;
      }
    }
    kept.push_back(element);
  }
  if (turnOn) {
    // Without the key there was nothing to lift, and adding an empty list would be a change the
    // edit does not make.
    if (present) {
      root["deniedMcpServers"] = std::move(kept);
    }
    return true;
  }
  if (!named) {
    kept.push_back(json{{"serverName", server}});
  }
  root["deniedMcpServers"] = std::move(kept);
  return true;
}

bool expectOpenCode(json& root, const std::string& server, bool turnOn) {
  const auto mcp = root.find("mcp");
  if (mcp == root.end() || !mcp->is_object()) {
    return false;
  }
  const auto nested = mcp->find("servers");
  // An entry may sit under "servers" inside "mcp" or directly in "mcp". The nested one wins when
  // both exist, and the choice also decides which flag is added below.
  const bool newer = nested != mcp->end() && nested->is_object() && nested->contains(server) &&
                     (*nested)[server].is_object();
  json* found = nullptr;
  if (newer) {
    found = &(*nested)[server];
  } else if (const auto older = mcp->find(server); older != mcp->end() && older->is_object()) {
    found = &*older;
  } else {
    return false;
  }
  json& entry = *found;
  // Flags already there are rewritten, and with both present they are kept in agreement:
  // `disabled: true, enabled: false` turned on becomes `disabled: false, enabled: true`.
  if (entry.contains("disabled")) {
    entry["disabled"] = !turnOn;
    if (entry.contains("enabled")) {
      entry["enabled"] = turnOn;
    }
  } else if (entry.contains("enabled")) {
    // Only "enabled" is there, so it alone is rewritten, in a nested entry too; no "disabled" is
    // added beside it.
    entry["enabled"] = turnOn;
  } else if (!turnOn) {
    // No flag is written yet, so the server counts as on: turning off adds the flag of its form,
    // and turning on expects no change.
    if (newer) {
      entry["disabled"] = true;
    } else {
      entry["enabled"] = false;
    }
  }
  return true;
}

bool expectJSONDisabled(json& root, const std::string& server, bool turnOn) {
  const auto servers = root.find("mcpServers");
  if (servers == root.end() || !servers->is_object()) {
    return false;
  }
  const auto entry = servers->find(server);
  if (entry == servers->end() || !entry->is_object()) {
    return false;
  }
  // Turning off sets the flag whether or not it was there. Turning on without one leaves the entry
  // alone, so the expected document equals the old one.
  if (!turnOn || entry->contains("disabled")) {
    (*entry)["disabled"] = !turnOn;
  }
  return true;
}

/// The change an edit by the mechanism makes, where it is one member of one object; nothing for
/// the others (moves between two objects, list edits, two flags at once).
std::optional<JSONEditCheck::MemberEdit> memberEdit(const SwitchMechanism& mechanism,
                                                    std::string_view server,
                                                    bool turnOn,
                                                    const std::optional<std::string>& parkedValue) {
  using Change = JSONEditCheck::MemberEdit::Change;
  switch (mechanism.kind()) {
  case Kind::parkOutside: {
    // Removing an entry needs no value, so a parked text given along with it is not looked at.
    if (!turnOn) {
      return JSONEditCheck::MemberEdit{{mechanism.key()}, std::string(server), Change::remove, {}};
    }
    // A parked text that is missing or no object, such as `[1]`, gives no edit; `verify` then goes
    // on to `applyExpected`, which refuses it as well.
    std::optional<json> value = parkedValue ? jsonObject(*parkedValue) : std::nullopt;
    if (!value || !value->is_object()) {
      return std::nullopt;
    }
    return JSONEditCheck::MemberEdit{{mechanism.key()}, std::string(server), Change::add, std::move(*value)};
  }
  case Kind::jsonDisabled:
    // Turning on rewrites a "disabled" that is there and adds none.
    return JSONEditCheck::MemberEdit{{"mcpServers", std::string(server)},
                                     "disabled",
                                     turnOn ? Change::replace : Change::set,
                                     json(!turnOn)};
  default:
    return std::nullopt;
  }
}

} // namespace

// Changes the root into the document the switch should give. Each helper checks its conditions
// before its first change, so after false the root is still as it was passed in.
bool applyExpected(json& root,
                   const SwitchMechanism& mechanism,
                   std::string_view server,
                   bool turnOn,
                   const std::optional<std::string>& parkedValue) {
  if (!root.is_object()) {
    return false;
  }
  const std::string name(server);
  switch (mechanism.kind()) {
  case Kind::parkOutside:
    return expectParkOutside(root, mechanism.key(), name, turnOn, parkedValue);
  case Kind::park:
    return expectPark(root, mechanism.key(), name, turnOn);
  case Kind::claudeDeny:
    return expectClaudeDeny(root, name, turnOn);
  case Kind::openCode:
    return expectOpenCode(root, name, turnOn);
  case Kind::jsonDisabled:
    return expectJSONDisabled(root, name, turnOn);
  // These formats are checked as text and trees by their own functions; there is no expected JSON
  // document to build for them.
  case Kind::yaml:
  case Kind::toml:
    return false;
  }
  return false;
}

bool verify(std::string_view before,
            std::string_view after,
            const SwitchMechanism& mechanism,
            std::string_view server,
            bool turnOn,
            const std::optional<std::string>& parkedValue) {
  if (mechanism.kind() == Kind::yaml) {
    return verifyYAML(before, after, mechanism.section(), server, turnOn);
  }
  if (mechanism.kind() == Kind::toml) {
    return verifyTOML(before, after, server, turnOn);
  }
  // Claude Code reads its settings as strict JSON and ignores a file that is not: both texts
  // must read so, and the result must read the server as asked, as discovery reads it.
  if (mechanism.kind() == Kind::claudeDeny &&
      (!claudeSettings(before) || !claudeReadsSwitched(after, server, turnOn))) {
    return false;
  }
  // An edit of one member is vouched for from the stretch it changed; any other is held against
  // the expected document.
  if (const std::optional<JSONEditCheck::MemberEdit> edit =
          memberEdit(mechanism, server, turnOn, parkedValue);
      edit && JSONEditCheck::vouches(before, after, *edit)) {
    // Only a yes ends the check here. A stretch that cannot be vouched for is no refusal; the full
    // comparison below decides then.
    return true;
  }
  // The parsed old text becomes the expected document itself, changed in place, so `old` no longer
  // holds the earlier state after this line.
  std::optional<json> old = jsonObject(before);
  if (!old || !old->is_object() || !applyExpected(*old, mechanism, server, turnOn, parkedValue)) {
    return false;
  }
  // Usually the edited text is read as a stream against the expected document, without a second
  // document of the file's size; what the stream cannot vouch for is settled by reading it whole.
  if (Json::matches(after, *old)) {
    return true;
  }
  const std::optional<json> now = jsonObject(after);
  // The objects compare by their members, not by the order these are written in, so an entry that
  // went back at another position still matches.
  return now && now->is_object() && *old == *now;
}

// The server must be in the denied names exactly when it was turned off: named and off passes,
// named and on fails. Settings that cannot be read fail either way.
bool claudeReadsSwitched(std::string_view settings, std::string_view server, bool turnOn) {
  return claudeSettings(settings) && deniedNames(settings).contains(std::string(server)) != turnOn;
}

bool changesAtMostOneLine(std::string_view before, std::string_view after) {
  const std::size_t oldLines = ConfigLines::split(before).size();
  const std::size_t newLines = ConfigLines::split(after).size();
  // A text of 10 lines may come out with 10 or 11: a flag is rewritten in its line or added on a
  // new one. A result with fewer lines is refused.
  if (newLines != oldLines && newLines != oldLines + 1) {
    return false;
  }
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(before, after);
  // The count alone would let two rewritten lines through, as it stays the same. One rewritten
  // line counts as one removed and one added, a new line as one added only.
  return changed.removed <= 1 && changed.added <= 1;
}

YAMLBlock::Node
droppingEnabled(const YAMLBlock::Node& node, std::string_view section, std::string_view entry) {
  // Gives both sides of the YAML comparison the same form, whether the flag was written, rewritten
  // or absent.
  return ToolSwitch::dropping("enabled", node, section, entry);
}

} // namespace torvik::ServerSwitch

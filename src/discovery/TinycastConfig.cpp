/*
 * Unpacks servers from JSON that is itself stored inside a property list. parse checks the outer
 * layer first (size, nesting, dictionary, main switch), then the JSON list, and hands each object
 * to entry, which builds the raw form with a command or a URL. A malformed layer rejects the whole
 * file, while a single unusable server is only left out.
 */
#include "discovery/TinycastConfig.h"

#include "discovery/PlistNesting.h"
#include "platform/Json.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <plist/plist.h>

namespace torvik::TinycastConfig {

namespace {

using nlohmann::json;

// plist_t is a bare void pointer, so the owner needs this deleter. Freeing the root frees the
// whole tree: nodes fetched from it must not be freed on their own or used afterwards.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// A Boolean as the platform's preference reader gives it: true and false, and the numbers 1
// and 0.
std::optional<bool> plistBool(plist_t node) {
  switch (plist_get_node_type(node)) {
  case PLIST_BOOLEAN: {
    std::uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
  }
  case PLIST_UINT: {
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // Any other number is no Boolean: 2 gives nothing, which parse does not take as switched off.
    return value <= 1 ? std::optional<bool>(value == 1) : std::nullopt;
  }
  case PLIST_REAL: {
    double value = 0;
    plist_get_real_val(node, &value);
    return value == 0.0 || value == 1.0 ? std::optional<bool>(value == 1.0) : std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

// The bytes of the servers' JSON, stored either as data or as text.
std::optional<std::string> serverBytes(plist_t node) {
  std::uint64_t length = 0;
  const char* bytes = nullptr;
  switch (plist_get_node_type(node)) {
  case PLIST_DATA:
    bytes = plist_get_data_ptr(node, &length);
    break;
  case PLIST_STRING:
    bytes = plist_get_string_ptr(node, &length);
    break;
  default:
    return std::nullopt;
  }
  // Copied by length, so a zero byte inside does not cut the text short, and the copy does not
  // depend on the tree.
  return bytes ? std::string(bytes, length) : std::string();
}

const json* member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// An absent value is no list, but an empty list passes.
bool isTextList(const json* value) {
  if (!value || !value->is_array()) {
    return false;
  }
  for (const json& item : *value) {
    if (!item.is_string()) {
      return false;
    }
  }
  return true;
}

bool isNonEmptyTextList(const json* value) {
  return isTextList(value) && !value->empty();
}

std::optional<DiscoveredEntry> entry(const json& server) {
  const json* nameValue = member(server, "name");
  const std::string* name = nameValue ? rawText(*nameValue) : nullptr;
  if (!name || name->empty()) {
    return std::nullopt;
  }
  // A value that rawBool cannot read compares unequal to false, so such a server stays.
  if (const json* enabled = member(server, "isEnabled"); enabled && rawBool(*enabled) == false) {
    return std::nullopt;
  }
  const json* transport = member(server, "transport");
  if (!transport || !transport->is_object()) {
    return std::nullopt;
  }
  // Signed in elsewhere: the app holds a sign-in that the list does not.
  bool signedInElsewhere = false;
  if (const json* oauth = member(server, "oauth"); oauth && !oauth->is_null()) {
    // Only a value read as false means no sign-in here; one that is not readable as a Boolean
    // counts as a sign-in.
    signedInElsewhere = rawBool(*oauth).value_or(true);
  }
  RawEntry raw = RawEntry::object();
  if (const json* stdio = member(*transport, "stdio"); stdio && stdio->is_object()) {
    if (const json* command = member(*stdio, "command"); command && command->is_string()) {
      raw["command"] = *command;
    }
    const json* arguments = member(*stdio, "arguments");
    // One item that is not text drops the whole list: ["-y", 3] becomes [].
    raw["args"] = isTextList(arguments) ? *arguments : json::array();
    if (isNonEmptyTextList(member(*stdio, "environmentKeys")) || signedInElsewhere) {
      raw["builtin"] = true;
    }
  } else if (const json* http = member(*transport, "http"); http && http->is_object()) {
    raw["type"] = "http";
    if (const json* url = member(*http, "url"); url && url->is_string()) {
      raw["url"] = *url;
    }
    const json* header = member(*http, "headerName");
    const std::string* headerName = header ? rawText(*header) : nullptr;
    if ((headerName && !headerName->empty()) || signedInElsewhere) {
      raw["builtin"] = true;
    }
  } else {
    return std::nullopt;
  }
  return DiscoveredEntry{*name, std::move(raw), std::nullopt};
}

} // namespace

std::optional<std::vector<DiscoveredEntry>> parse(std::string_view bytes) {
  // The size test must come before the cast to 32 bits below, which would turn 4294967297 bytes
  // into 1.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max() ||
      !PlistNesting::isSafe(bytes)) {
    return std::nullopt;
  }
  plist_t parsed = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &parsed);
  const PlistPtr root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
    return std::nullopt;
  }
  if (plist_t enabled = plist_dict_get_item(root.get(), "mcpEnabled");
      enabled && plistBool(enabled) == false) {
    return std::nullopt;
  }
  plist_t servers = plist_dict_get_item(root.get(), "mcpServers");
  const auto json = servers ? serverBytes(servers) : std::nullopt;
  if (!json) {
    return std::nullopt;
  }
  const auto list = Json::parse(*json);
  if (!list || !list->is_array()) {
    return std::nullopt;
  }
  // One item that is not an object rejects the whole list, whereas a server that entry turns away
  // is merely skipped in the next loop.
  for (const nlohmann::json& item : *list) {
    if (!item.is_object()) {
      return std::nullopt;
    }
  }
  std::vector<DiscoveredEntry> entries;
  bool anyEndpoint = false;
  for (const nlohmann::json& item : *list) {
    if (auto made = entry(item)) {
      anyEndpoint = anyEndpoint || made->hasEndpoint();
      entries.push_back(std::move(*made));
    }
  }
  // One entry with an endpoint is enough to return them all, including those without. An empty
  // list ends here too.
  if (!anyEndpoint) {
    return std::nullopt;
  }
  return entries;
}

} // namespace torvik::TinycastConfig

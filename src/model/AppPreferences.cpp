/*
 * Reads and writes the preferences that need more than a plain get or set, in whichever store the
 * caller passes. Sets of names are stored as string arrays, acknowledged differences and port
 * owners as JSON text in a single string, and the per-agent lists as a text dictionary. The load
 * functions turn a missing or unreadable value into an empty map or a default, so callers see no
 * error. The save functions replace the whole value under their key, so a caller must pass the
 * full collection and not just a change to it.
 */
#include "model/AppPreferences.h"

#include "model/DemoData.h"
#include "platform/Json.h"
#include "platform/JsonFileDefaults.h"
#include "platform/MemoryDefaults.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace torvik::AppPreferences {

namespace {

// An empty set still writes an empty array, which replaces the names stored before.
void saveNames(const std::set<std::string>& names, std::string_view key, UserDefaults& store) {
  // A std::set is already in plain byte order, which for UTF-8 is the order of code points.
  store.set(key, DefaultsValue::strings({names.begin(), names.end()}));
}

std::string encodeJSON(const nlohmann::json& value) {
  // nlohmann keeps object members sorted by key, and dump never fails.
  return Json::dump(value);
}

// Accepts the text as a whole or not at all: {"a":["x"],"b":3} gives nothing rather than a map
// holding just "a".
std::optional<std::map<std::string, std::vector<std::string>>> decodeStringLists(const std::string& text) {
  const std::optional<nlohmann::json> value = Json::parseObject(text);
  if (!value) {
    return std::nullopt;
  }
  std::map<std::string, std::vector<std::string>> lists;
  for (const auto& [key, member] : value->items()) {
    if (!member.is_array()) {
      return std::nullopt;
    }
    // Creating the entry before reading the elements keeps a name whose array is empty.
    std::vector<std::string>& list = lists[key];
    for (const nlohmann::json& element : member) {
      if (!element.is_string()) {
        return std::nullopt;
      }
      list.push_back(element.get<std::string>());
    }
  }
  return lists;
}

// As strict as decodeStringLists: one member that is not a string rejects the whole text.
std::optional<std::map<std::string, std::string>> decodeTexts(const std::string& text) {
  const std::optional<nlohmann::json> value = Json::parseObject(text);
  if (!value) {
    return std::nullopt;
  }
  std::map<std::string, std::string> texts;
  for (const auto& [key, member] : value->items()) {
    if (!member.is_string()) {
      return std::nullopt;
    }
    texts.emplace(key, member.get<std::string>());
  }
  return texts;
}

std::vector<std::string> sorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  return list;
}

// The result is a view into the caller's text and must not outlive it. Text of nothing but blanks
// has to return early, because substr with npos as its start would throw. For " ab " the first
// kept position is 1 and the last is 2, giving length 2.
std::string_view trimmedSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::shared_ptr<UserDefaults> openStandardDefaults(const Paths& paths) {
  if (std::shared_ptr<UserDefaults> store = JsonFileDefaults::open(
          paths.preferencesDir(), std::string(kSuiteName), JsonFileDefaults::Writes::inBackground)) {
    return store;
  }
  // Only a home folder that names no folder at all gets here; settings then last for the run.
  return std::make_shared<MemoryDefaults>(std::string(kSuiteName));
}

std::shared_ptr<UserDefaults> makeStore(const std::vector<std::string>& arguments,
                                        const TextMap& environment,
                                        std::shared_ptr<UserDefaults> standardDefaults) {
  // In demo mode the given store is left out of the run altogether, so everything handed the
  // result works on the throw-away one.
  if (DemoData::isActive(arguments, environment)) {
    return DemoData::makeThrowawayDefaults();
  }
  return standardDefaults;
}

void saveHiddenServers(const std::set<std::string>& names, UserDefaults& store) {
  saveNames(names, Keys::kHiddenServers, store);
}

void savePausedServers(const std::set<std::string>& names, UserDefaults& store) {
  saveNames(names, Keys::kPausedServers, store);
}

void savePinnedServers(const std::set<std::string>& names, UserDefaults& store) {
  saveNames(names, Keys::kPinnedServers, store);
}

void saveAllowedScanFiles(const std::set<std::string>& paths, UserDefaults& store) {
  saveNames(paths, Keys::kAllowedScanFiles, store);
}

std::map<std::string, std::vector<std::string>> loadDiffersAcknowledged(const UserDefaults& store) {
  const std::optional<DefaultsValue> value = store.object(Keys::kDiffersAcknowledged);
  if (!value) {
    return {};
  }
  std::map<std::string, std::vector<std::string>> acknowledged;
  // The type of the stored value picks the form. Text that fails to decode ends in the empty map;
  // the dictionary branch is not tried for it.
  if (const std::string* text = value->as<std::string>()) {
    if (auto decoded = decodeStringLists(*text)) {
      for (auto& [name, fingerprints] : *decoded) {
        acknowledged.emplace(name, sorted(std::move(fingerprints)));
      }
    }
  } else if (const DefaultsValue::Dictionary* older = value->as<DefaultsValue::Dictionary>()) {
    // The older form kept the lists as a dictionary directly under the key.
    for (const auto& [name, element] : *older) {
      // Here each entry is judged alone: one that gives no string list loses only its own name,
      // whereas in the JSON form it would void the whole map.
      if (std::optional<std::vector<std::string>> fingerprints = element.asStrings()) {
        acknowledged.emplace(name, sorted(std::move(*fingerprints)));
      }
    }
  }
  return acknowledged;
}

void saveDiffersAcknowledged(const std::map<std::string, std::vector<std::string>>& acknowledged,
                             UserDefaults& store) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [name, fingerprints] : acknowledged) {
    // sorted works on its own copy, so the caller's lists keep their order. With keys and lists
    // both sorted, maps that differ only in list order produce the same text.
    object[name] = sorted(fingerprints);
  }
  store.set(Keys::kDiffersAcknowledged, encodeJSON(object));
}

std::map<int64_t, std::string> loadHostAppPorts(const UserDefaults& store) {
  const std::optional<std::string> text = store.string(Keys::kHostAppPorts);
  const auto decoded = text ? decodeTexts(*text) : std::nullopt;
  if (!decoded) {
    return {};
  }
  std::map<int64_t, std::string> ports;
  // Keys arrive in text order, so "05" comes before "5". With "05" naming A and "5" naming B, A is
  // stored first and B then replaces it; with "005" and "05", the later emplace changes nothing
  // and "005" stays.
  for (const auto& [key, app] : *decoded) {
    const std::optional<int64_t> port = Numbers::parseInt(key);
    if (!port) {
      continue;
    }
    // A hand-edited text may spell one port twice ("05" and "5"): the spelling this store
    // writes wins, otherwise the first in key order.
    if (key == Numbers::text(*port)) {
      ports.insert_or_assign(*port, app);
    } else {
      ports.emplace(*port, app);
    }
  }
  return ports;
}

void saveHostAppPorts(const std::map<int64_t, std::string>& ports, UserDefaults& store) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [port, app] : ports) {
    // JSON keys are strings, so they sort as text and not by number: 8080 is written before 90.
    object[Numbers::text(port)] = app;
  }
  store.set(Keys::kHostAppPorts, encodeJSON(object));
}

bool loadShowManagedOnline(const UserDefaults& store) {
  return store.boolean(Keys::kShowManagedOnline).value_or(Defaults::kShowManagedOnline);
}

bool loadOpenPanelHotKey(const UserDefaults& store) {
  return store.boolean(Keys::kOpenPanelHotKey).value_or(Defaults::kOpenPanelHotKey);
}

UsageWindow loadUsageWindow(const UserDefaults& store) {
  const std::optional<int64_t> raw = store.integer(Keys::kUsageWindow);
  // There are two separate fallbacks: a missing value takes the default, while an integer that
  // names no window gives off. Changing the default would therefore not affect stored values that
  // are not recognised.
  return raw ? usageWindowFromRaw(*raw).value_or(UsageWindow::off) : Defaults::kUsageWindow;
}

ProbeInterval loadProbeInterval(const UserDefaults& store) {
  const std::optional<int64_t> seconds = store.integer(Keys::kProbeInterval);
  return seconds ? ProbeInterval::fromStored(*seconds) : Defaults::kProbeInterval;
}

void saveManagedOnlineNames(const std::map<std::string, std::string>& names, UserDefaults& store) {
  std::map<std::string, std::string> kept;
  for (const auto& [agent, list] : names) {
    // Trimming only decides whether an entry stays: "  " is dropped, while " a " is stored with
    // its spaces. If no entry stays, an empty dictionary is still written, which clears the
    // earlier lists.
    if (!trimmedSpacesAndTabs(list).empty()) {
      kept.emplace(agent, list);
    }
  }
  store.set(Keys::kManagedOnlineServerNames, DefaultsValue::textDictionary(kept));
}

} // namespace torvik::AppPreferences

/*
 * Keeps a history reader's progress and filters out events that were counted before. Filtering
 * compares event times with an optional cut-off: uncounted() builds it from the newest counted
 * time and countedBefore, uncountedAfterRestart() takes the one startOver() recorded.
 * noteCounted() raises the newest time, so a batch must be filtered before it is noted, or its own
 * events would drop out. toJson() and fromJson() carry the whole state to and from usage.json.
 */
#include "usage/UsageCursor.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <utility>

namespace torvik {

namespace {

std::optional<int64_t> lookUp(const UsageCursor::Map& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional<int64_t>(found->second);
}

// An absent time sets no limit, so the other one is returned as it is, and two absent times give
// nothing.
std::optional<int64_t> later(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a) {
    return b;
  }
  return b ? std::max(*a, *b) : a;
}

std::vector<UsageEvent> laterThan(std::vector<UsageEvent> events, std::optional<int64_t> cutoff) {
  if (!cutoff) {
    return events;
  }
  // The comparison is in whole milliseconds and includes the cut-off itself: with a cut-off of
  // 700, an event at 700 is dropped and one at 701 stays.
  std::erase_if(events, [&](const UsageEvent& event) { return usageMillis(event.date) <= *cutoff; });
  return events;
}

template <class Value>
void moveEntry(std::map<std::string, Value, std::less<>>& map, std::string_view from, std::string_view to) {
  const auto old = map.find(from);
  if (old == map.end()) {
    return;
  }
  // The value is moved out before the erase destroys the old entry. If `to` is taken already,
  // try_emplace changes nothing and the moved value is discarded.
  Value value = std::move(old->second);
  map.erase(old);
  map.try_emplace(std::string(to), std::move(value));
}

std::optional<int64_t> integer(const nlohmann::json& value) {
  // is_number_integer() is also true for unsigned numbers, so those are left to the range check
  // below. There 9223372036854775808, one above INT64_MAX, gives nothing instead of wrapping to a
  // negative number. Fractions and strings give nothing too.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return value.get<int64_t>();
  }
  if (value.is_number_unsigned() && value.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) {
    return static_cast<int64_t>(value.get<uint64_t>());
  }
  return std::nullopt;
}

std::optional<UsageCursor::Map> integerMap(const nlohmann::json& object) {
  if (!object.is_object()) {
    return std::nullopt;
  }
  UsageCursor::Map map;
  for (const auto& [key, value] : object.items()) {
    const auto number = integer(value);
    if (!number) {
      // One bad value rejects the whole map; if it were skipped, its key would look like one never
      // saved.
      return std::nullopt;
    }
    map.emplace(key, *number);
  }
  return map;
}

nlohmann::json toObject(const UsageCursor::Map& map) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : map) {
    object[key] = value;
  }
  return object;
}

// A key that may be missing or null decodes as an empty map; any other non-map fails.
template <class Decode> bool optionalMember(const nlohmann::json& object, const char* key, Decode decode) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() || decode(*found);
}

} // namespace

void UsageCursor::startOver(std::string_view key) {
  // With a newest time of 500, countedBefore at 700 and an old cut-off of 600, the new cut-off is
  // 700. Including the old cut-off keeps it from falling when a source starts over repeatedly.
  const auto cutoff = later(later(lookUp(newest, key), countedBefore), lookUp(restartCutoff, key));
  if (cutoff) {
    restartCutoff.insert_or_assign(std::string(key), *cutoff);
  }
}

void UsageCursor::noteCounted(const std::vector<UsageEvent>& events, std::string_view key) {
  if (events.empty()) {
    return;
  }
  // Starting from a real event instead of 0 keeps times before 1970 correct. The events need not
  // be sorted.
  int64_t latest = usageMillis(events.front().date);
  for (const auto& event : events) {
    latest = std::max(latest, usageMillis(event.date));
  }
  const auto old = lookUp(newest, key);
  newest.insert_or_assign(std::string(key), old ? std::max(*old, latest) : latest);
}

std::vector<UsageEvent> UsageCursor::uncounted(std::vector<UsageEvent> events, std::string_view key) const {
  return laterThan(std::move(events), later(lookUp(newest, key), countedBefore));
}

std::vector<UsageEvent> UsageCursor::uncountedAfterRestart(std::vector<UsageEvent> events,
                                                           std::string_view key) const {
  return laterThan(std::move(events), lookUp(restartCutoff, key));
}

void UsageCursor::rekey(std::string_view from, std::string_view to) {
  if (from == to) {
    return;
  }
  moveEntry(values, from, to);
  moveEntry(newest, from, to);
  moveEntry(restartCutoff, from, to);
  moveEntry(countedKeys, from, to);
}

std::string UsageCursor::stableHash(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // Without the cast, a byte such as 0xE9 would be sign-extended where char is signed and set
    // the upper bits too, so the hash would differ between platforms. The multiplication wraps
    // modulo 2^64, as the algorithm expects.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return Numbers::lowerHex(hash);
}

nlohmann::json UsageCursor::toJson() const {
  nlohmann::json object = nlohmann::json::object();
  object["values"] = toObject(values);
  object["newest"] = toObject(newest);
  object["restartCutoff"] = toObject(restartCutoff);
  nlohmann::json kinds = nlohmann::json::object();
  for (const auto& [kind, items] : countedKeys) {
    kinds[kind] = toObject(items);
  }
  object["countedKeys"] = std::move(kinds);
  if (countedBefore) {
    object["countedBefore"] = *countedBefore;
  }
  return object;
}

std::optional<UsageCursor> UsageCursor::fromJson(const nlohmann::json& object) {
  if (!object.is_object()) {
    return std::nullopt;
  }
  UsageCursor cursor;
  const auto values = object.find("values");
  if (values == object.end() || !values->is_object()) {
    return std::nullopt;
  }
  auto decodedValues = integerMap(*values);
  if (!decodedValues) {
    return std::nullopt;
  }
  cursor.values = std::move(*decodedValues);
  const auto intoMap = [](UsageCursor::Map& target) {
    return [&target](const nlohmann::json& value) {
      auto map = integerMap(value);
      if (map) {
        target = std::move(*map);
      }
      return map.has_value();
    };
  };
  // The decoders fill `cursor` in place, and && stops at the first failure. A half-filled cursor
  // never gets out, since the return below gives nothing in that case.
  const bool decoded = optionalMember(object, "newest", intoMap(cursor.newest)) &&
                       optionalMember(object, "restartCutoff", intoMap(cursor.restartCutoff)) &&
                       optionalMember(object, "countedKeys",
                                      [&](const nlohmann::json& kinds) {
                                        if (!kinds.is_object()) {
                                          return false;
                                        }
                                        for (const auto& [kind, items] : kinds.items()) {
                                          auto map = integerMap(items);
                                          if (!map) {
                                            return false;
                                          }
                                          cursor.countedKeys.emplace(kind, std::move(*map));
                                        }
                                        return true;
                                      }) &&
                       optionalMember(object, "countedBefore", [&](const nlohmann::json& value) {
                         cursor.countedBefore = integer(value);
                         return cursor.countedBefore.has_value();
                       });
  return decoded ? std::optional<UsageCursor>(std::move(cursor)) : std::nullopt;
}

} // namespace torvik

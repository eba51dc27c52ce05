/*
 * Translates between the bytes of usage.json and the in-memory counts and cursors. decode() checks
 * the root's shape first, then reads bucket rows, tool rows and cursors in turn; row() checks one
 * row's fields and addDays() turns its "days" object into day counts. A malformed row, count or
 * cursor rejects the whole file, so callers never get partial contents. encode() writes the same
 * layout, always with the current version.
 */
#include "usage/UsageFile.h"

#include "model/UsageDay.h"
#include "platform/Json.h"
#include "platform/Numbers.h"

namespace torvik::UsageFile {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

std::optional<int64_t> integer(const nlohmann::json& value) {
  // Unsigned numbers are tested first because is_number_integer() accepts them too, and a value
  // above INT64_MAX would not fit the result.
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    return number <= static_cast<uint64_t>(INT64_MAX) ? std::optional<int64_t>(static_cast<int64_t>(number))
                                                      : std::nullopt;
  }
  return value.is_number_integer() ? std::optional<int64_t>(value.get<int64_t>()) : std::nullopt;
}

// Returns a pointer into `object`, or null when the key is missing or `is` rejects its value. The
// pointer is valid only while `object` lives unchanged.
const nlohmann::json*
required(const nlohmann::json& object, const char* key, bool (nlohmann::json::*is)() const noexcept) {
  const auto found = object.find(key);
  return found != object.end() && ((*found).*is)() ? &*found : nullptr;
}

// An old day key counted universal days: it moves to the local day of its last second.
int64_t reindexed(int64_t day, const icu::TimeZone& zone) {
  // Day 0 ends at second 86399, which is 23:59:59 universal time on 1970-01-01. In a zone two
  // hours ahead that is already 01:59:59 on the next day, so the key becomes 1; in a zone five
  // hours behind it stays 0.
  const double lastSecond = (static_cast<double>(day) + 1) * kSecondsPerDay - 1;
  return UsageDay::dayIndex(dateFromSecondsSince1970(lastSecond), zone);
}

// The "days" object into a day map; false when a count is not an integer.
bool addDays(const nlohmann::json& days, DayCounts& into, const icu::TimeZone* reindexIn) {
  for (const auto& [key, value] : days.items()) {
    // The count is checked before the key, so a bad count fails the file even under a key that
    // would be dropped.
    const auto count = integer(value);
    if (!count) {
      return false;
    }
    const auto day = Numbers::parseInt(key);
    if (!day) {
      continue; // a key that is not a day is dropped, not fatal
    }
    addCount(into, reindexIn ? reindexed(*day, *reindexIn) : *day, *count);
  }
  return true;
}

struct Row {
  std::string agent;
  std::string server;
  std::string tool;
  // Points into the parsed JSON rather than holding a copy, so a Row must not outlive the document
  // it was read from.
  const nlohmann::json* days = nullptr;
};

std::optional<Row> row(const nlohmann::json& object, bool withTool) {
  if (!object.is_object()) {
    return std::nullopt;
  }
  const auto* agent = required(object, "agent", &nlohmann::json::is_string);
  const auto* server = required(object, "server", &nlohmann::json::is_string);
  const auto* tool = withTool ? required(object, "tool", &nlohmann::json::is_string) : nullptr;
  const auto* days = required(object, "days", &nlohmann::json::is_object);
  if (!agent || !server || !days || (withTool && !tool)) {
    return std::nullopt;
  }
  return Row{agent->get<std::string>(), server->get<std::string>(),
             tool ? tool->get<std::string>() : std::string(), days};
}

nlohmann::json daysObject(const DayCounts& days) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [day, count] : days) {
    object[Numbers::text(day)] = count;
  }
  return object;
}

} // namespace

std::optional<Contents> decode(std::string_view bytes, const icu::TimeZone& zone) {
  const auto root = Json::parseObject(bytes);
  if (!root) {
    return std::nullopt;
  }
  Contents contents;
  // A null version is treated like a missing one, but a version that is present and not an integer
  // rejects the file.
  if (const auto version = root->find("version"); version != root->end() && !version->is_null()) {
    contents.version = integer(*version);
    if (!contents.version) {
      return std::nullopt;
    }
  }
  const auto* buckets = required(*root, "buckets", &nlohmann::json::is_array);
  const auto* cursors = required(*root, "cursors", &nlohmann::json::is_object);
  const auto tools = root->find("tools");
  const bool hasTools = tools != root->end() && !tools->is_null();
  if (!buckets || !cursors || (hasTools && !tools->is_array())) {
    return std::nullopt;
  }
  // Files without a version or with version 1 or 2 get their bucket days moved; from version 3 on
  // the keys are taken as they stand.
  const bool reindex = !contents.version || *contents.version < 3;
  for (const auto& object : *buckets) {
    const auto bucket = row(object, false);
    DayCounts days;
    if (!bucket || !addDays(*bucket->days, days, reindex ? &zone : nullptr)) {
      return std::nullopt;
    }
    // If two rows share an agent and server, the later one replaces the earlier. Tool rows below
    // differ: rows with the same key feed one day map, and their day keys are never moved.
    contents.buckets.insert_or_assign(BucketKey{bucket->agent, bucket->server}, std::move(days));
  }
  if (hasTools) {
    for (const auto& object : *tools) {
      const auto tool = row(object, true);
      if (!tool || !addDays(*tool->days, contents.toolBuckets[ToolKey{tool->agent, tool->server, tool->tool}],
                            nullptr)) {
        return std::nullopt;
      }
    }
  }
  for (const auto& [agent, value] : cursors->items()) {
    auto cursor = UsageCursor::fromJson(value);
    if (!cursor) {
      return std::nullopt;
    }
    contents.cursors.insert_or_assign(agent, std::move(*cursor));
  }
  return contents;
}

std::string encode(const Buckets& buckets, const ToolBuckets& toolBuckets, const Cursors& cursors) {
  nlohmann::json bucketRows = nlohmann::json::array();
  for (const auto& [key, days] : buckets) {
    bucketRows.push_back({{"agent", key.agent}, {"server", key.server}, {"days", daysObject(days)}});
  }
  nlohmann::json toolRows = nlohmann::json::array();
  for (const auto& [key, days] : toolBuckets) {
    toolRows.push_back(
        {{"agent", key.agent}, {"server", key.server}, {"tool", key.tool}, {"days", daysObject(days)}});
  }
  nlohmann::json cursorObject = nlohmann::json::object();
  for (const auto& [agent, cursor] : cursors) {
    cursorObject[agent] = cursor.toJson();
  }
  nlohmann::json root = nlohmann::json::object();
  root["version"] = kVersion;
  root["buckets"] = std::move(bucketRows);
  root["tools"] = std::move(toolRows);
  root["cursors"] = std::move(cursorObject);
  return Json::dump(root);
}

} // namespace torvik::UsageFile

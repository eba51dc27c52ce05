/*
 * Turns JSON log lines into usage events and moves a cursor of byte offsets forward. read() lists
 * the logs, picks each one's start offset from the cursor, has readNewLines() scan from there with
 * parseEvent() judging each line, then stores the new offset and the file's inode. The reader
 * keeps no progress of its own: it lives in the cursor handed in and the updated copy returned.
 */
#include "usage/GrokUsageReader.h"

#include "platform/Json.h"
#include "usage/HistoryFolder.h"
#include "usage/HistoryLines.h"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>

namespace torvik {

namespace {

// The pointer leads into `object`, so it holds only while that object lives. Null covers both a
// missing key and a value that is not a string.
const nlohmann::json* stringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? &*found : nullptr;
}

} // namespace

GrokUsageReader::GrokUsageReader(std::string agent, std::filesystem::path root)
    : m_agent(std::move(agent)), m_root(std::move(root)) {}

std::string GrokUsageReader::cursorKey(std::string_view path) {
  return "grok:" + UsageCursor::stableHash(path);
}

std::vector<std::string> GrokUsageReader::eventFiles() const {
  const auto found = HistoryFolder::find(m_root, [](const std::filesystem::directory_entry& entry) {
    return entry.path().filename() == "events.jsonl";
  });
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (const auto& path : found) {
    paths.push_back(path.native());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

UsageReadResult GrokUsageReader::read(const UsageCursor& since, const KnownServers& /*knownServers*/) const {
  UsageReadResult result{{}, since};
  std::error_code error;
  // Without a root folder the cursor goes back unchanged, so the stored offsets outlive its
  // absence.
  if (!std::filesystem::is_directory(m_root, error)) {
    return result;
  }
  UsageCursor& cursor = result.cursor;
  for (const auto& path : eventFiles()) {
    const std::string key = cursorKey(path);
    const std::string inodeKey = key + ".ino";
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      continue; // gone since it was listed, or not ours to read: keep its entries
    }
    const auto size = static_cast<int64_t>(info.st_size);
    const auto inode = static_cast<int64_t>(info.st_ino);
    const auto stored = cursor.values.find(key);
    int64_t offset = stored == cursor.values.end() ? 0 : std::max<int64_t>(stored->second, 0);
    const auto storedInode = cursor.values.find(inodeKey);
    // With offset 500 stored, a log of 300 bytes or one with another inode is read from 0, while
    // one of 800 bytes goes on from 500. A log with no stored inode is judged by size alone.
    if ((storedInode != cursor.values.end() && storedInode->second != inode) || size < offset) {
      cursor.startOver(key);
      offset = 0;
    }
    if (offset < size) {
      auto [found, consumed] = readNewLines(path, offset);
      auto kept = cursor.uncountedAfterRestart(std::move(found), key);
      // Must come before the move below, which takes the events' contents away.
      cursor.noteCounted(kept, key);
      std::move(kept.begin(), kept.end(), std::back_inserter(result.events));
      cursor.values.insert_or_assign(key, consumed);
    } else {
      cursor.values.insert_or_assign(key, offset);
    }
    cursor.values.insert_or_assign(inodeKey, inode);
  }
  return result;
}

std::pair<std::vector<UsageEvent>, int64_t> GrokUsageReader::readNewLines(const std::string& path,
                                                                          int64_t offset) {
  std::vector<UsageEvent> events;
  // The empty marker hands on every line that is not empty. A line parseEvent() turns down still
  // moves the offset, so it is not tried again.
  const int64_t consumed = HistoryLines::scan(path, offset, kChunkSize, {}, [&](std::string_view line) {
    if (auto event = parseEvent(line)) {
      events.push_back(std::move(*event));
    }
  });
  return {std::move(events), consumed};
}

std::optional<UsageEvent> GrokUsageReader::parseEvent(std::string_view line) {
  if (line.empty()) {
    return std::nullopt;
  }
  const auto object = Json::parseObject(line);
  if (!object) {
    return std::nullopt;
  }
  const auto* type = stringMember(*object, "type");
  const auto* server = stringMember(*object, "server_name");
  const auto* timestamp = stringMember(*object, "ts");
  if (!type || type->get_ref<const std::string&>() != "mcp_tool_call_started" || !server ||
      server->get_ref<const std::string&>().empty() || !timestamp) {
    return std::nullopt;
  }
  const auto date = IsoDate::parse(timestamp->get_ref<const std::string&>(), true);
  if (!date) {
    return std::nullopt;
  }
  const auto* tool = stringMember(*object, "tool_name");
  std::optional<std::string> toolName;
  // An empty tool name counts as none; the call is still kept for its server.
  if (tool && !tool->get_ref<const std::string&>().empty()) {
    toolName = tool->get<std::string>();
  }
  return UsageEvent{"Grok", server->get<std::string>(), *date, std::move(toolName)};
}

} // namespace torvik

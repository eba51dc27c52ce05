/*
 * Turns what was added to the transcripts below a root folder into usage events for tool uses
 * whose name yields a server. `read` compares each file's size with the offset in the cursor and
 * has `scan` read only the rest; decoded lines go to `addEvents`, which names server and tool. The
 * reader keeps no progress of its own: it is all in the returned cursor, which the caller has to
 * hand in next time.
 */
#include "usage/ClaudeCodeUsageReader.h"

#include "model/NormalizedName.h"
#include "usage/HistoryFolder.h"
#include "usage/HistoryLines.h"
#include "usage/NameParts.h"
#include "usage/TranscriptLine.h"

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace torvik {

namespace {

constexpr std::string_view kPluginPrefix = "plugin_";

// Gives 0 when the file cannot be examined, so `read` takes a vanished transcript for one that
// shrank to nothing instead of failing.
int64_t fileSize(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

// The text after the last "__" is the tool: "mcp__github__create_issue" gives "create_issue". An
// empty last part, as in "mcp__github__", gives nothing, while `resolveServerName` still finds the
// server, so the call is counted without a tool.
std::optional<std::string> toolOf(std::string_view name) {
  if (!name.starts_with(ClaudeCodeUsageReader::kMarker)) {
    return std::nullopt;
  }
  const auto parts = NameParts::split(name.substr(ClaudeCodeUsageReader::kMarker.size()), "__");
  if (parts.size() < 2 || parts.back().empty()) {
    return std::nullopt;
  }
  return std::string(parts.back());
}

} // namespace

ClaudeCodeUsageReader::ClaudeCodeUsageReader(std::string agent, std::filesystem::path root)
    : m_agent(std::move(agent)), m_root(std::move(root)) {}

std::string ClaudeCodeUsageReader::cursorKey(const std::filesystem::path& file) {
  // The prefix keeps the key from starting with '/', the sign by which `read` throws out entries
  // filed under a path.
  return "cc:" + UsageCursor::stableHash(file.native());
}

std::vector<std::filesystem::path> ClaudeCodeUsageReader::transcriptFiles() const {
  return HistoryFolder::find(m_root, [](const std::filesystem::directory_entry& entry) {
    std::error_code error;
    // `symlink_status` does not follow links, so a link to a transcript is left out; a failed
    // query does not report a regular file and drops the entry too.
    return entry.path().extension() == ".jsonl" &&
           entry.symlink_status(error).type() == std::filesystem::file_type::regular;
  });
}

UsageReadResult ClaudeCodeUsageReader::read(const UsageCursor& since,
                                            const KnownServers& knownServers) const {
  UsageReadResult result{{}, since};
  UsageCursor& cursor = result.cursor;
  // One read buffer serves every transcript in turn; it is made only when one has grown.
  std::unique_ptr<char[]> buffer;
  for (const auto& file : transcriptFiles()) {
    const std::string key = cursorKey(file);
    // Earlier cursors filed a transcript under its full path.
    cursor.rekey(file.native(), key);
    const int64_t size = fileSize(file);
    const auto stored = cursor.values.find(key);
    int64_t offset = stored == cursor.values.end() ? 0 : std::max<int64_t>(stored->second, 0);
    if (size < offset) {
      // Shrunk, replaced by a shorter file, or gone: read it again from its start.
      cursor.startOver(key);
      cursor.values.insert_or_assign(key, 0);
      offset = 0;
    }
    if (offset >= size) {
      continue;
    }
    if (!buffer) {
      buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
    }
    auto [found, newOffset] = scan(file, offset, knownServers, std::span<char>(buffer.get(), kChunkSize));
    // The filter comes before `noteCounted`, so that only events that are kept get noted, and
    // `noteCounted` has to see them before the line after it moves them out.
    auto kept = cursor.uncountedAfterRestart(std::move(found), key);
    cursor.noteCounted(kept, key);
    std::move(kept.begin(), kept.end(), std::back_inserter(result.events));
    // The new offset lies after the last complete line: with 1000 bytes and the last line feed at
    // byte 899, 900 is stored and the unfinished rest is read again next time.
    cursor.values.insert_or_assign(key, newOffset);
  }
  // The files found above have their entries under the new key by now, so a key that is still a
  // path belongs to a transcript no longer listed.
  const auto isPathKey = [](const auto& entry) { return entry.first.starts_with('/'); };
  std::erase_if(cursor.values, isPathKey);
  std::erase_if(cursor.newest, isPathKey);
  std::erase_if(cursor.restartCutoff, isPathKey);
  return result;
}

std::pair<std::vector<UsageEvent>, int64_t> ClaudeCodeUsageReader::scan(
    const std::filesystem::path& file, int64_t offset, const KnownServers& knownServers) const {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  return scan(file, offset, knownServers, std::span<char>(buffer.get(), kChunkSize));
}

std::pair<std::vector<UsageEvent>, int64_t> ClaudeCodeUsageReader::scan(const std::filesystem::path& file,
                                                                        int64_t offset,
                                                                        const KnownServers& knownServers,
                                                                        std::span<char> buffer) const {
  std::vector<UsageEvent> found;
  const int64_t newOffset =
      HistoryLines::scanLines(file, offset, buffer, kMarker, [&](HistoryLines::Line& line) {
        addEvents(TranscriptLine::decode(line), m_agent, knownServers, found);
      });
  return {std::move(found), newOffset};
}

std::vector<UsageEvent> ClaudeCodeUsageReader::events(std::string_view text,
                                                      const std::string& agent,
                                                      const KnownServers& knownServers) {
  std::vector<UsageEvent> found;
  addEvents(TranscriptLine::decode(text), agent, knownServers, found);
  return found;
}

void ClaudeCodeUsageReader::addEvents(const std::optional<TranscriptLine>& line,
                                      const std::string& agent,
                                      const KnownServers& knownServers,
                                      std::vector<UsageEvent>& into) {
  if (!line || !line->isAssistant || !line->toolUses || !line->timestamp) {
    return;
  }
  const auto date = IsoDate::parse(*line->timestamp, true);
  if (!date) {
    return;
  }
  // The marker may stand anywhere in a line, also in plain text, so a line that got this far may
  // still hold no MCP call; `resolveServerName` sorts out other tools.
  for (const auto& use : *line->toolUses) {
    if (!use.name) {
      continue;
    }
    auto server = resolveServerName(*use.name, knownServers);
    if (server) {
      into.push_back(UsageEvent{agent, std::move(*server), *date, toolOf(*use.name)});
    }
  }
}

std::optional<std::string> ClaudeCodeUsageReader::resolveServerName(std::string_view name,
                                                                    const KnownServers& knownServers) {
  if (!name.starts_with(kMarker)) {
    return std::nullopt;
  }
  auto parts = NameParts::split(name.substr(kMarker.size()), "__");
  if (parts.size() < 2) {
    return std::nullopt;
  }
  // Only the last part is the tool, so a server name may itself hold "__": "mcp__a__b__c" gives
  // the server "a__b".
  parts.pop_back();
  const std::string server = NameParts::join(parts, "__");
  if (server.empty()) {
    return std::nullopt;
  }
  if (!server.starts_with(kPluginPrefix)) {
    return server;
  }
  const std::string rest = server.substr(kPluginPrefix.size());
  // The pieces are views into `rest`, which must outlive them. For "plugin_foo_my_server" they are
  // "foo", "my" and "server"; the loop tries "server", then "my_server", and when neither is known
  // the answer is "foo_my_server".
  const auto pieces = NameParts::split(rest, "_");
  if (pieces.size() < 2) {
    return rest;
  }
  // The shortest tail that names a known server wins; the first piece alone (the plugin's
  // name) is never taken for the server.
  for (std::size_t start = pieces.size() - 1; start >= 1; --start) {
    const std::vector<std::string_view> tail(pieces.begin() + static_cast<std::ptrdiff_t>(start),
                                             pieces.end());
    std::string candidate = NameParts::join(tail, "_");
    if (knownServers.contains(normalizedName(candidate))) {
      return candidate;
    }
  }
  return rest;
}

} // namespace torvik

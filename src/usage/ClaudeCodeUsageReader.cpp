#include "usage/ClaudeCodeUsageReader.h"

#include "model/NormalizedName.h"
#include "platform/Json.h"
#include "usage/HistoryFolder.h"
#include "usage/HistoryLines.h"
#include "usage/NameParts.h"

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace torvik {

namespace {

constexpr std::string_view kPluginPrefix = "plugin_";

int64_t fileSize(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

// The typed reading of a transcript line: a listed key holding another JSON type than its own
// makes the whole line unreadable; null counts as absent.
enum class Member { absent, present, wrongType };

Member member(const nlohmann::json& object,
              const char* key,
              nlohmann::json::value_t type,
              const nlohmann::json*& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    return Member::absent;
  }
  if (found->type() != type) {
    return Member::wrongType;
  }
  out = &*found;
  return Member::present;
}

struct ToolUse {
  std::optional<std::string> name;
};

struct TranscriptLine {
  std::optional<std::string> timestamp;
  bool isAssistant = false;
  std::optional<std::vector<ToolUse>> toolUses; // present when "content" is
};

std::optional<std::vector<ToolUse>> decodeContent(const nlohmann::json& content) {
  std::vector<ToolUse> uses;
  for (const auto& block : content) {
    if (!block.is_object()) {
      return std::nullopt;
    }
    const nlohmann::json* type = nullptr;
    const nlohmann::json* name = nullptr;
    if (member(block, "type", nlohmann::json::value_t::string, type) != Member::present ||
        member(block, "name", nlohmann::json::value_t::string, name) == Member::wrongType) {
      return std::nullopt;
    }
    if (type->get_ref<const std::string&>() == "tool_use") {
      uses.push_back(ToolUse{name ? std::optional(name->get<std::string>()) : std::nullopt});
    }
  }
  return uses;
}

std::optional<TranscriptLine> decode(std::string_view text) {
  const auto object = Json::parseObject(text);
  if (!object) {
    return std::nullopt;
  }
  TranscriptLine line;
  const nlohmann::json* timestamp = nullptr;
  const nlohmann::json* message = nullptr;
  if (member(*object, "timestamp", nlohmann::json::value_t::string, timestamp) == Member::wrongType ||
      member(*object, "message", nlohmann::json::value_t::object, message) == Member::wrongType) {
    return std::nullopt;
  }
  if (timestamp) {
    line.timestamp = timestamp->get<std::string>();
  }
  if (message) {
    const nlohmann::json* role = nullptr;
    const nlohmann::json* content = nullptr;
    if (member(*message, "role", nlohmann::json::value_t::string, role) == Member::wrongType ||
        member(*message, "content", nlohmann::json::value_t::array, content) == Member::wrongType) {
      return std::nullopt;
    }
    line.isAssistant = role && role->get_ref<const std::string&>() == "assistant";
    if (content) {
      line.toolUses = decodeContent(*content);
      if (!line.toolUses) {
        return std::nullopt;
      }
    }
  }
  return line;
}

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
  return "cc:" + UsageCursor::stableHash(file.native());
}

std::vector<std::filesystem::path> ClaudeCodeUsageReader::transcriptFiles() const {
  return HistoryFolder::find(m_root, [](const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.path().extension() == ".jsonl" &&
           entry.symlink_status(error).type() == std::filesystem::file_type::regular;
  });
}

UsageReadResult ClaudeCodeUsageReader::read(const UsageCursor& since,
                                            const KnownServers& knownServers) const {
  UsageReadResult result{{}, since};
  UsageCursor& cursor = result.cursor;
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
    auto [found, newOffset] = scan(file, offset, knownServers);
    auto kept = cursor.uncountedAfterRestart(std::move(found), key);
    cursor.noteCounted(kept, key);
    std::move(kept.begin(), kept.end(), std::back_inserter(result.events));
    cursor.values.insert_or_assign(key, newOffset);
  }
  const auto isPathKey = [](const auto& entry) { return entry.first.starts_with('/'); };
  std::erase_if(cursor.values, isPathKey);
  std::erase_if(cursor.newest, isPathKey);
  std::erase_if(cursor.restartCutoff, isPathKey);
  return result;
}

std::pair<std::vector<UsageEvent>, int64_t> ClaudeCodeUsageReader::scan(
    const std::filesystem::path& file, int64_t offset, const KnownServers& knownServers) const {
  std::vector<UsageEvent> found;
  const int64_t newOffset = HistoryLines::scan(file, offset, kChunkSize, kMarker, [&](std::string_view line) {
    auto lineEvents = events(line, m_agent, knownServers);
    std::move(lineEvents.begin(), lineEvents.end(), std::back_inserter(found));
  });
  return {std::move(found), newOffset};
}

std::vector<UsageEvent> ClaudeCodeUsageReader::events(std::string_view text,
                                                      const std::string& agent,
                                                      const KnownServers& knownServers) {
  const auto line = decode(text);
  if (!line || !line->isAssistant || !line->toolUses || !line->timestamp) {
    return {};
  }
  const auto date = IsoDate::parse(*line->timestamp, true);
  if (!date) {
    return {};
  }
  std::vector<UsageEvent> found;
  for (const auto& use : *line->toolUses) {
    if (!use.name) {
      continue;
    }
    auto server = resolveServerName(*use.name, knownServers);
    if (server) {
      found.push_back(UsageEvent{agent, std::move(*server), *date, toolOf(*use.name)});
    }
  }
  return found;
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
  parts.pop_back();
  const std::string server = NameParts::join(parts, "__");
  if (server.empty()) {
    return std::nullopt;
  }
  if (!server.starts_with(kPluginPrefix)) {
    return server;
  }
  const std::string rest = server.substr(kPluginPrefix.size());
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

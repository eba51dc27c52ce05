#pragma once

#include "usage/UsageReader.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik {

/// Counts the Grok agent's MCP tool calls from the "events.jsonl" logs below ~/.grok/sessions,
/// reading each log from its stored byte offset and starting over when the log was replaced
/// (a new inode) or shrank.
class GrokUsageReader final : public UsageReader {
public:
  GrokUsageReader(std::string agent, std::filesystem::path root);

  const std::string& agent() const override { return m_agent; }
  /// `knownServers` plays no part: the logs name the server.
  UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const override;

  /// The full paths of the logs below the root, hidden ones skipped, sorted.
  std::vector<std::string> eventFiles() const;

  /// The calls in the complete lines of a log from `offset` on, and the offset just after the
  /// last line feed taken. A line still being written is left for a later call.
  static std::pair<std::vector<UsageEvent>, int64_t> readNewLines(const std::string& path, int64_t offset);

  /// The call a line records ("type" "mcp_tool_call_started"), or nothing.
  static std::optional<UsageEvent> parseEvent(std::string_view line);

  /// The cursor key of a log.
  static std::string cursorKey(std::string_view path);

  /// Logs are read this many bytes at a time.
  static constexpr std::size_t kChunkSize = 64 * 1024;

private:
  std::string m_agent;
  std::filesystem::path m_root;
};

} // namespace torvik

#pragma once

#include "usage/TranscriptLine.h"
#include "usage/UsageReader.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// Finds Claude Code's MCP tool calls in its JSON Lines transcripts below ~/.claude/projects,
/// reading each transcript from the byte offset its cursor entry remembers.
class ClaudeCodeUsageReader final : public UsageReader {
public:
  ClaudeCodeUsageReader(std::string agent, std::filesystem::path root);

  const std::string& agent() const override { return m_agent; }
  UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const override;

  /// The transcripts (".jsonl" regular files) below the root, hidden ones skipped, unsorted.
  std::vector<std::filesystem::path> transcriptFiles() const;

  /// Reads one transcript's complete lines from `offset`; the events and the offset after the
  /// last line feed read.
  std::pair<std::vector<UsageEvent>, int64_t>
  scan(const std::filesystem::path& file, int64_t offset, const KnownServers& knownServers) const;

  /// The MCP calls of one transcript line: one per "tool_use" block of an assistant message
  /// whose name is an MCP tool's.
  static std::vector<UsageEvent>
  events(std::string_view line, const std::string& agent, const KnownServers& knownServers);

  /// The server inside a tool name "mcp__<server>__<tool>", or nothing. A plugin's server
  /// "plugin_<plugin>_<server>" is cut to the shortest known tail of its pieces.
  static std::optional<std::string> resolveServerName(std::string_view name,
                                                      const KnownServers& knownServers);

  /// The cursor key of a transcript.
  static std::string cursorKey(const std::filesystem::path& file);

  /// Only lines holding these bytes are decoded.
  static constexpr std::string_view kMarker = "mcp__";
  /// Transcripts are read this many bytes at a time.
  static constexpr std::size_t kChunkSize = 1024 * 1024;

private:
  std::pair<std::vector<UsageEvent>, int64_t> scan(const std::filesystem::path& file,
                                                   int64_t offset,
                                                   const KnownServers& knownServers,
                                                   std::span<char> buffer) const;
  static void addEvents(const std::optional<TranscriptLine>& line,
                        const std::string& agent,
                        const KnownServers& knownServers,
                        std::vector<UsageEvent>& into);

  std::string m_agent;
  std::filesystem::path m_root;
};

} // namespace torvik

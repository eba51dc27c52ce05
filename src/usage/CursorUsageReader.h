#pragma once

#include "usage/UsageReader.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik {

class ReadOnlyDatabase;

/// Counts the Cursor editor's MCP tool calls from the chat messages in its global state
/// database (table `cursorDiskKV`, keys "bubbleId:…"), read by rowid, read-only.
class CursorUsageReader final : public UsageReader {
public:
  /// One finished MCP call found in a row, with the key that stops it being counted twice.
  struct Call {
    std::string key;
    UsageEvent event;
  };
  /// What one pass over the table found.
  struct ScanResult {
    std::vector<Call> calls; ///< in rowid order
    int64_t maxRowid = 0;    ///< the highest rowid stepped through, or the start when none
    bool isComplete = false; ///< the last query ran to its end
  };

  CursorUsageReader(std::string agent,
                    std::filesystem::path databasePath,
                    int64_t batchSize,
                    std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(5000));

  const std::string& agent() const override { return m_agent; }
  UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const override;

  /// (server, tool) of a tool name "mcp-<server>-<tool>": the longest known "-"-joined prefix is
  /// the server, else the first piece. Nothing for other names.
  static std::optional<std::pair<std::string, std::string>> split(std::string_view name,
                                                                  const KnownServers& knownServers);

  /// The cursor key of everything this reader keeps.
  static constexpr std::string_view kCursorKey = "cursorRowid";
  /// Counted call keys are remembered this long after the newest counted call.
  static constexpr int64_t kLookBackMillis = 172'800'000;

private:
  struct Scan {
    ScanResult result;
    int64_t start = 0;
    int64_t tableMax = 0;
  };
  std::optional<Scan> scanDatabase(int64_t storedRowid, const KnownServers& knownServers) const;
  ScanResult scanBatch(const ReadOnlyDatabase& database,
                       int64_t afterRowid,
                       int64_t limit,
                       int64_t& rowsStepped,
                       const KnownServers& knownServers) const;

  std::string m_agent;
  std::filesystem::path m_databasePath;
  int64_t m_batchSize;
  std::chrono::milliseconds m_busyTimeout;
};

} // namespace torvik

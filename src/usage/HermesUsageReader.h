#pragma once

#include "usage/UsageReader.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik {

/// Counts the Hermes agent's MCP tool calls from its SQLite stores: "state.db" in the Hermes
/// home folder and one per profile below "profiles", read by message id, read-only. A profile's
/// calls are counted under "<agent> · <profile>".
class HermesUsageReader final : public UsageReader {
public:
  /// What one store gave: the calls, the id to go on from (nothing: the store was not read and
  /// its cursor entry stays), and whether the store started over.
  struct StoreRead {
    std::vector<UsageEvent> events;
    std::optional<int64_t> lastID;
    bool restarted = false;
  };

  HermesUsageReader(std::string agent,
                    std::string hermesHome,
                    std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(200));

  const std::string& agent() const override { return m_agent; }
  UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const override;

  /// The profiles that have a "state.db", sorted.
  std::vector<std::string> profileNames() const;

  /// Reads one store's calls after a message id, inside one read transaction.
  StoreRead readStore(const std::string& path,
                      const std::string& agentLabel,
                      const KnownServers& knownServers,
                      int64_t after) const;

  /// (server, tool) of a tool name "mcp_<server>_<tool>" cut at "_" (empty pieces dropped): the
  /// longest known prefix of pieces is the server, else the first piece. Nothing for other names.
  static std::optional<std::pair<std::string, std::optional<std::string>>>
  split(std::string_view name, const KnownServers& knownServers);

private:
  std::string m_agent;
  std::string m_hermesHome;
  std::chrono::milliseconds m_busyTimeout;
};

} // namespace torvik

#pragma once

#include "platform/Date.h"
#include "status/Decoded.h"
#include "status/TorvikStatus.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// The small summary the desktop widgets show, written as widget-status.json into the folder
/// the application shares with them; torvik-widgets reads it with the same code. Coded strictly:
/// required keys present with their type, optional keys absent or null, unknown keys ignored; the
/// schema is any integer.
struct TorvikWidgetSnapshot {
  /// The schema this build writes.
  static constexpr int64_t kSchema = 1;

  /// One row of the problem list.
  struct Problem {
    std::string name;
    std::string status; ///< the status word, "not answering" in place of "broken"
    std::optional<bool> isBroken;
    std::optional<std::vector<std::string>> agents; ///< names without their "(…)" detail, each once

    bool operator==(const Problem&) const = default;
    nlohmann::json toJson() const;
  };

  /// One agent's row.
  struct Agent {
    std::string name;
    std::optional<std::string> logo;
    int64_t serverCount = 0;
    int64_t problemCount = 0;
    int64_t fineCount = 0;
    std::optional<int64_t> brokenCount;
    std::optional<int64_t> offCount;

    bool operator==(const Agent&) const = default;
    nlohmann::json toJson() const;
  };

  int64_t schema = kSchema;
  Date generated;
  bool checking = false;
  bool firstCheckDone = false;
  int64_t totalServers = 0;
  int64_t problemCount = 0; ///< all servers that need attention, not only the rows
  int64_t fineCount = 0;
  std::vector<Problem> problems;
  std::vector<Agent> agents;
  std::optional<int64_t> brokenCount;
  std::optional<int64_t> checkEverySeconds;
  std::optional<int64_t> inUse;
  std::optional<int64_t> toolsOff;
  /// The agents of all the per-agent rows, each once (`agentOf`): a config file of an agent found
  /// by the scan has a row of its own but counts with its agent, as the panel counts it.
  std::optional<int64_t> agentCount;

  bool operator==(const TorvikWidgetSnapshot&) const = default;

  /// The agent a per-agent row belongs to, by its name: the name before " · " and " (", so that
  /// "Cursor · work-mcp.json" belongs to Cursor.
  static std::string agentOf(std::string_view rowName);

  /// Seconds after `generated` from which the widgets call the snapshot old: three check
  /// intervals but at least 600 s, or 7200 s when checks are manual or the interval is unknown.
  double staleAfterSeconds() const;

  /// The snapshot of a status document: the first `problemLimit` problems (worst first) and the
  /// first `agentLimit` agents, `logo` naming each agent's logo image when one is known.
  static TorvikWidgetSnapshot
  build(const TorvikStatus& status,
        std::size_t problemLimit,
        std::size_t agentLimit,
        std::optional<int64_t> toolsOff,
        const std::function<std::optional<std::string>(const std::string&)>& logo);

  /// The JSON object (unset optional keys left out).
  nlohmann::json toJson() const;
  /// The file's text: compact, keys sorted, "/" unescaped.
  std::string encoded() const;
  /// Strict decoding of the file's text, whatever its schema number.
  static Decoded<TorvikWidgetSnapshot> decode(std::string_view text);
};

} // namespace torvik

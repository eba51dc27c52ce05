#pragma once

#include "masking/KnownSet.h"
#include "model/ProbeInterval.h"
#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"
#include "model/ToolUsage.h"
#include "model/UsageWindow.h"
#include "platform/Date.h"
#include "status/AskRecord.h"
#include "status/TorvikStatus.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

/// Builds the status document (status.json) from the engine's state: which servers are listed,
/// hidden or pinned, the status word and wording of every server, the counts, the per-agent rows
/// and the usage figures. Pure; main thread.
namespace torvik::StatusSnapshot {

/// Per config id, the tool names that declaration hides.
using HiddenByConfig = std::map<std::string, std::set<std::string>>;
/// The engine's snapshots by config id.
using ByID = std::unordered_map<std::string, const ServerSnapshot*>;
/// Per normalized tool name, its calls in the usage window.
using UsageByTool = std::map<std::string, ToolUsage>;

/// Everything the document is built from. The groups and snapshots are read where they are, during
/// the build only: a document of thousands of servers copies none of them.
struct Inputs {
  /// The groups by server name, in the engine's order (hidden ones included).
  std::span<const ServerGroup> groups;
  /// The engine's snapshots (one per declaration); the first of a repeated id wins.
  std::span<const ServerSnapshot> servers;
  /// Whether the user hid / pinned a server name.
  std::function<bool(const std::string&)> isHidden;
  std::function<bool(const std::string&)> isPinned;
  bool checking = false;
  bool firstCheckDone = false;
  ProbeInterval interval = ProbeInterval::fifteenMinutes;
  Date now;
  /// The tools each declaration of a group hides; empty when switches are off.
  std::function<HiddenByConfig(const ServerGroup&)> hiddenTools;
  /// A group's tool usage in `usageWindow`; empty when usage is not counted.
  std::function<std::optional<UsageByTool>(const ServerGroup&)> toolUsage;
  UsageWindow usageWindow = UsageWindow::off;
  std::optional<std::vector<AskRecord>> asks;
  int32_t pid = 0;
  std::string appVersion;
  /// The computer's known values, which mask every text of the document; none: each entry's own.
  std::shared_ptr<const SecretMask::KnownSet> known;
};

/// The whole document.
TorvikStatus build(const Inputs& inputs);

/// One group's entry, without hidden tools and tool calls; its texts masked with its entries' known
/// values and the computer's.
TorvikStatus::Server server(const ServerGroup& group,
                            const ByID& byID,
                            bool hidden,
                            bool pinned,
                            const SecretMask::KnownSet* computer = nullptr);

/// The status word of a group: "fine", "broken", "needs sign-in", …
std::string statusWords(const ServerGroup& group);

/// The hidden tools of a group per agent display name (names sorted); none when no declaration
/// hides any.
std::optional<std::map<std::string, std::vector<std::string>>> hiddenByAgent(const ServerGroup& group,
                                                                             const HiddenByConfig& hidden);

/// The calls of each tool (repeats dropped), most called first, equal counts in tool order; the
/// last use as the calendar day "yyyy-MM-dd" of its day index.
std::vector<TorvikStatus::ToolCalls> toolCalls(const std::vector<std::string>& tools,
                                               const UsageByTool& usage);

/// The words that make a server's `needsAttention` true.
bool needsAttention(const std::string& status);

/// The check interval in seconds as the document writes it (0 for manual checking).
int64_t checkEverySeconds(ProbeInterval interval);

/// "7 days", "30 days", "all time"; nothing for usage counting off.
std::optional<std::string> usageWindowWords(UsageWindow window);

} // namespace torvik::StatusSnapshot

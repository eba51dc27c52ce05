#pragma once

#include "model/DiffNote.h"
#include "model/GroupSource.h"
#include "model/Hashing.h"
#include "model/HealthState.h"
#include "model/MCPToolInfo.h"
#include "model/ServerIssue.h"
#include "model/SessionDrop.h"
#include "platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// All declarations that share one server name, identified by the name.
struct ServerGroup {
  std::string name;
  HealthState state = HealthState::unknown;
  std::vector<std::string> sourceLabels; ///< distinct display sources, first-seen order
  std::vector<MCPToolInfo> tools;
  std::vector<ServerIssue> issues;
  int64_t variantCount = 0;                  ///< number of declarations
  std::vector<DiffNote> differs;             ///< differing setups not marked as intended
  std::vector<DiffNote> acknowledgedDiffers; ///< differing setups marked as intended
  std::vector<GroupSource> sources;
  std::optional<Date> lastChecked;
  std::optional<double> slowStartSeconds;
  std::optional<std::string> needsAppName;
  std::vector<SessionDrop> sessionDrops;

  /// Setups differ and the group is not self-managed, paused or off.
  bool differsNeedsAttention() const;
  /// Differing setups that need attention, or a healthy group that lost sessions.
  bool attentionWhileHealthy() const;
  /// The server needs a look an agent could help with: broken; degraded, unless only its agent
  /// can settle it (a variable it fills in, a sign-in it holds); healthy with attention.
  bool needsHelp() const;
  /// Some source is paused by the user (not merely waiting for its file to be allowed).
  bool isPausedByUser() const;
  /// Labels of the sources that are turned off, in source order.
  std::vector<std::string> offLabels() const;
  /// The copyable health report meant to be pasted into an AI agent.
  std::string copyText() const;

  // What a degraded group's issue reasons say about it (exact, case-sensitive prefix tests).
  /// Degraded, and some issue reason begins with "Needs authentication".
  bool needsSignIn() const;
  /// Degraded, and some issue reason begins with "Not checked: no command or url in the config".
  bool incompleteConfig() const;
  /// Degraded, and some issue reason begins with "Signed in by the agent".
  bool signedInByAgent() const;
  /// Degraded, not needing sign-in, and some issue reason begins with "Uses ${".
  bool needsVariable() const;
  /// The distinct agents of the sources, in order of first appearance.
  std::vector<std::string> agents() const;
  /// The latest check of any of the groups; none when none has been checked.
  static std::optional<Date> newestCheck(const std::vector<ServerGroup>& groups);

  bool operator==(const ServerGroup&) const = default;
  std::size_t hash() const;
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ServerGroup);

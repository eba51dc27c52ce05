#pragma once

#include "model/HealthState.h"
#include "model/HostApp.h"
#include "model/ProbeResult.h"
#include "model/ServerSnapshot.h"
#include "platform/Date.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

/// The rules of a check cycle that need no engine: which entries are due, and how a probe
/// result turns into the state of an entry.
namespace torvik::CheckRules {

/// Probes in flight at once in a cycle.
inline constexpr std::size_t kProbeLimit = 6;
/// The head of the reason given to a server whose sign-in its agent holds.
inline constexpr std::string_view kSignedInByAgent = "Signed in by the agent";

/// How long after its last check a failing entry waits before it is due again: nothing for a
/// streak of 0 or 1, then 300 s, 900 s, and 3600 s from a streak of 4 on.
std::chrono::seconds backOff(int64_t streak);

/// Whether a cycle may check the entry at all: not still-unknown-only when `onlyNew` asks so,
/// not paused by name, not held for the user's OK of its file, not turned off.
bool isSelectable(const ServerSnapshot& snapshot, bool onlyNew, const std::set<std::string>& pausedNames);

/// Whether a selectable entry is due at `now`: forced, a streak below 2, never checked, or
/// its back-off has passed.
bool isDue(const ServerSnapshot& snapshot, bool force, Date now);

/// The state and failure streak a result gives an entry whose streak was `streak`.
struct Verdict {
  HealthState state;
  int64_t streak;
  bool operator==(const Verdict&) const = default;
};
Verdict classify(const ProbeResult& result, int64_t streak);

/// Writes a result into the snapshot, checked at `now`. With a closed desktop app the entry
/// waits for it (needsApp, streak 0, its tools kept); otherwise the classification decides, a
/// healthy result brings its tools (when it has a list) and slow-start time, and any other keeps
/// the last known tools and takes the result's reason.
void applyResult(ServerSnapshot& snapshot,
                 const ProbeResult& result,
                 const std::optional<HostApp>& closedApp,
                 Date now);

} // namespace torvik::CheckRules

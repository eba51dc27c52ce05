/*
 * Picks the entries a check cycle probes and turns each probe's outcome into stored state.
 * isSelectable and isDue read a snapshot's state, failure streak and last check time; applyResult
 * writes these after a probe, taking state and streak from classify unless a closed app explains
 * the failure. The streak links one cycle to the next: it lengthens the back-off while failures go
 * on and returns to 0 on success.
 */
#include "engine/CheckRules.h"

#include "model/NormalizedName.h"

#include <algorithm>

namespace torvik::CheckRules {

std::chrono::seconds backOff(int64_t streak) {
  using std::chrono::seconds;
  if (streak <= 1) {
    return seconds(0);
  }
  if (streak == 2) {
    return seconds(300);
  }
  if (streak == 3) {
    return seconds(900);
  }
  return seconds(3600);
}

bool isSelectable(const ServerSnapshot& snapshot, bool onlyNew, const std::set<std::string>& pausedNames) {
  if (onlyNew && snapshot.state != HealthState::unknown) {
    return false;
  }
  if (pausedNames.contains(normalizedName(snapshot.config.name))) {
    return false;
  }
  return !snapshot.awaitingFileOK && !snapshot.config.turnedOff;
}

bool isDue(const ServerSnapshot& snapshot, bool force, Date now) {
  if (force || snapshot.consecutiveFailures < 2 || !snapshot.lastChecked) {
    return true;
  }
  return now - *snapshot.lastChecked >= backOff(snapshot.consecutiveFailures);
}

namespace {

// The agent holds the sign-in, so the server cannot be checked from here: that wants a look
// from the user, like any sign-in, and must not turn broken because it keeps "failing".
bool isSignedInByAgent(const ProbeResult& result) {
  return result.failureReason && result.failureReason->starts_with(kSignedInByAgent);
}

} // namespace

Verdict classify(const ProbeResult& result, int64_t streak) {
  if (result.state == HealthState::healthy || result.state == HealthState::selfManaged) {
    return {result.state, 0};
  }
  const int64_t next = streak + 1;
  // Tested before the other failures, so these stay degraded however long the streak gets, while
  // the growing streak still spaces out the checks.
  if (result.needsAttention || isSignedInByAgent(result)) {
    return {HealthState::degraded, next};
  }
  if (result.transientFailure) {
    // From streak 0 a transient failure gives degraded with 1; another one right after gives
    // broken with 2.
    return {next == 1 ? HealthState::degraded : HealthState::broken, next};
  }
  // The streak becomes at least 2, so even a first failure of this kind, from streak 0, waits 300
  // s before an unforced check.
  return {HealthState::broken, std::max<int64_t>(next, 2)};
}

void applyResult(ServerSnapshot& snapshot,
                 const ProbeResult& result,
                 const std::optional<HostApp>& closedApp,
                 Date now) {
  const bool succeeded = result.state == HealthState::healthy || result.state == HealthState::selfManaged;
  if (!result.filledInSecrets.empty()) {
    snapshot.filledInSecrets = result.filledInSecrets;
    snapshot.filledInSharedSecrets = result.filledInSharedSecrets;
  }
  if (!succeeded && closedApp) {
    snapshot.state = HealthState::needsApp;
    snapshot.hostApp = closedApp;
    // Streak 0 makes isDue true at once, so the entry is not held back once the app is open.
    snapshot.consecutiveFailures = 0;
    snapshot.lastChecked = now;
    snapshot.failureReason = "Needs " + closedApp->name + " open";
    snapshot.slowStartSeconds.reset();
    return;
  }
  snapshot.hostApp.reset();
  const Verdict verdict = classify(result, snapshot.consecutiveFailures);
  snapshot.state = verdict.state;
  snapshot.consecutiveFailures = verdict.streak;
  snapshot.lastChecked = now;
  if (verdict.state == HealthState::healthy) {
    if (result.tools) {
      snapshot.tools = *result.tools;
    }
    snapshot.failureReason.reset();
    snapshot.slowStartSeconds = result.slowStartSeconds;
  } else {
    // A selfManaged result comes here too: its streak is 0, but the tools stay as they were and
    // the reason is the result's own.
    snapshot.slowStartSeconds.reset();
    snapshot.failureReason = result.failureReason;
  }
}

} // namespace torvik::CheckRules

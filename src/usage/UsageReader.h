#pragma once

#include "usage/UsageCursor.h"
#include "usage/UsageEvent.h"

#include <set>
#include <string>
#include <vector>

namespace torvik {

/// Normalized names (`normalizedName`) of every server group the application knows.
using KnownServers = std::set<std::string, std::less<>>;

/// What one read of a history gives: the calls not reported before, and where to go on next time.
struct UsageReadResult {
  std::vector<UsageEvent> events;
  UsageCursor cursor;
};

/// A reader of one agent's chat history. Readers are plain values that only read the agent's
/// files; the store calls them one after another on a worker thread.
class UsageReader {
public:
  virtual ~UsageReader() = default;

  /// The agent the reader's cursor is filed under ("Code", "Grok", "Cursor", "Hermes").
  virtual const std::string& agent() const = 0;

  /// The calls made since the cursor of the previous call (the whole history from
  /// `UsageCursor{}`), and the cursor to pass next time. Never fails: a missing, locked or
  /// malformed history only means fewer events.
  virtual UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const = 0;
};

} // namespace torvik

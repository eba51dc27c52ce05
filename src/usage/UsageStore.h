#pragma once

#include "model/ToolUsage.h"
#include "model/UsageWindow.h"
#include "platform/Date.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "platform/UserDefaults.h"
#include "usage/UsageBuckets.h"
#include "usage/UsageFile.h"
#include "usage/UsageReader.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unicode/timezone.h>
#include <vector>

namespace torvik {

/// Counts MCP tool calls per agent, server, tool and local calendar day from the agents'
/// histories, and keeps the counts with the readers' cursors in usage.json so that no history
/// is read twice. Lives on the main loop's thread; refreshes run the readers on a worker.
class UsageStore final {
public:
  using Readers = std::vector<std::shared_ptr<const UsageReader>>;
  /// The time zone of the current calendar, asked whenever a day index is computed.
  using ZoneSource = std::function<std::unique_ptr<icu::TimeZone>()>;

  /// The fields views observe.
  enum class Field {
    buckets,
    toolBuckets,
    cursors,
    needsToolBackfill,
    hasLoaded,
    hasCounts,
    lastRefreshDate
  };

  /// Nothing is read at creation. With `isHostingTests` usage.json is never written.
  UsageStore(Readers readers,
             std::filesystem::path directory,
             bool isHostingTests,
             const UserDefaults& defaults,
             Executor& executor,
             Loop& loop,
             ZoneSource zone = systemZone);
  ~UsageStore();
  UsageStore(const UsageStore&) = delete;
  UsageStore& operator=(const UsageStore&) = delete;

  /// Called on the main thread after a refresh published new counts.
  std::function<void()> onCountsChanged;
  /// Called on the main thread when an observed field changed to a different value.
  std::function<void(Field)> onFieldChanged;

  const Buckets& buckets() const { return m_buckets; }
  const ToolBuckets& toolBuckets() const { return m_toolBuckets; }
  const UsageFile::Cursors& cursors() const { return m_cursors; }
  bool needsToolBackfill() const { return m_needsToolBackfill; }
  bool hasLoaded() const { return m_hasLoaded; }
  bool hasCounts() const { return m_hasCounts; }
  /// When the last refresh started, on the loop's clock.
  std::optional<Loop::Clock::time_point> lastRefreshDate() const { return m_lastRefreshDate; }
  /// Whether a refresh runs.
  bool isRefreshing() const { return m_refreshTask.has_value(); }

  /// Marks the store started; never cleared.
  void setHasLoaded();

  /// Reads usage.json into the store (once per run, on the main thread). A missing file leaves
  /// the store empty; a file that cannot be read or decoded is moved aside to
  /// "usage.json.unreadable" (numbered "usage.json-2.unreadable", … when a copy is kept there
  /// already) before the first write, so its counts are not silently lost.
  void load();

  /// Starts a refresh unless the usage window is off or one runs already; true when one runs.
  bool refresh(const KnownServers& knownServers);

  /// After a probe cycle: refreshes when the store is started and no refresh started during the
  /// last 600 seconds.
  void probeCycleCompleted(const KnownServers& knownServers);

  /// The usage window setting changed: tells onCountsChanged, starts the store when needed and
  /// refreshes (nothing more with no known servers).
  void usageWindowChanged(const KnownServers& knownServers);

  // Count queries (main thread; never touch the disk). `now` is the moment taken as the present.

  /// Whether one of the readers has exactly this agent name.
  bool hasReader(std::string_view agent) const;

  /// Calls to one server by one agent in the window; nothing without a reader for the agent or
  /// before there are counts. `recordedAs`, when given, is the label the calls are filed under
  /// (a Hermes profile's), used for the look-up instead of `agent`.
  std::optional<int64_t> count(std::string_view agent,
                               std::string_view server,
                               UsageWindow window,
                               std::optional<std::string_view> recordedAs,
                               Date now) const;

  /// Calls to one server by every agent in the window; nothing when none of `agents` (those that
  /// declare the server) has a reader, the window is off, or there are no counts yet.
  std::optional<int64_t>
  count(std::string_view server, const std::vector<std::string>& agents, UsageWindow window, Date now) const;

  /// Per normalized tool name of one server: calls in the window and the last day used; nothing
  /// when the window is off or there are no counts yet.
  std::optional<std::map<std::string, ToolUsage>>
  toolUsage(std::string_view server, UsageWindow window, Date now) const;

  /// The day numbering of usage counts: days from 1970-01-01 to the local date in `zone`.
  static int64_t dayIndex(Date date, const icu::TimeZone& zone);

  /// The system's time zone.
  static std::unique_ptr<icu::TimeZone> systemZone();

  /// What a refresh works on: copies of the store's state, so the worker touches none of it.
  struct RefreshInput {
    Readers readers;
    UsageFile::Cursors cursors;
    Buckets buckets;
    ToolBuckets toolBuckets;
    bool backfillTools = false;
    KnownServers knownServers;
    bool isHostingTests = false;
    std::filesystem::path directory;
    /// The usage.json on disk could not be read: move it aside before writing.
    bool moveAsideUnreadable = false;
    std::shared_ptr<const icu::TimeZone> zone;
  };
  struct RefreshOutput {
    Buckets buckets;
    ToolBuckets toolBuckets;
    UsageFile::Cursors cursors;
    /// The unreadable file could not be moved aside, so nothing was written over it.
    bool unreadableRemains = false;
  };

  /// Runs every reader from its cursor, adds one count per event and (unless hosting tests)
  /// writes usage.json. Free of store state; runs on a worker. Stops between readers when asked.
  static RefreshOutput process(const RefreshInput& input, std::stop_token stop = {});

private:
  template <class T> void set(T& field, T value, Field which);
  void publish(RefreshOutput output);
  int64_t today(Date now) const;

  const Readers m_readers;
  const std::filesystem::path m_directory;
  const bool m_isHostingTests;
  const UserDefaults& m_defaults;
  Executor& m_executor;
  Loop& m_loop;
  const ZoneSource m_zone;

  Buckets m_buckets;
  ToolBuckets m_toolBuckets;
  UsageFile::Cursors m_cursors;
  bool m_needsToolBackfill = false;
  bool m_hasLoaded = false;
  bool m_hasCounts = false;
  std::optional<Loop::Clock::time_point> m_lastRefreshDate;
  std::optional<std::stop_source> m_refreshTask;
  bool m_unreadableOnDisk = false;
  OwnerGuard m_owner;
};

} // namespace torvik

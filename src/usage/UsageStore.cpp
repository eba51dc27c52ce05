/*
 * Holds the usage counts on the main loop's thread and keeps them up to date. load() fills the
 * store from usage.json; refresh() hands copies of the state to process() on a worker, and
 * publish() puts the result back on the loop. m_refreshTask is set from the start of a refresh
 * until its result is published, which keeps two refreshes from overlapping. Changes to observed
 * fields go through set(), which reports them.
 */
#include "usage/UsageStore.h"

#include "model/AppPreferences.h"
#include "model/UsageDay.h"
#include "platform/FileIO.h"

#include <cerrno>
#include <chrono>
#include <sys/stat.h>
#include <utility>

namespace torvik {

namespace {

// usage.json grows with histories and days; far below this, but a cap keeps a stray huge file
// from being read whole.
constexpr std::size_t kLargestUsageFile = 256 * 1024 * 1024;
// Limits only refreshes after probe cycles; a changed usage window refreshes without waiting.
constexpr auto kRefreshSpacing = std::chrono::seconds(600);

} // namespace

UsageStore::UsageStore(Readers readers,
                       std::filesystem::path directory,
                       bool isHostingTests,
                       const UserDefaults& defaults,
                       Executor& executor,
                       Loop& loop,
                       ZoneSource zone)
    : m_readers(std::move(readers)), m_directory(std::move(directory)), m_isHostingTests(isHostingTests),
      m_defaults(defaults), m_executor(executor), m_loop(loop), m_zone(std::move(zone)) {}

UsageStore::~UsageStore() {
  // A refresh still running stops at its next reader; its result is dropped.
  if (m_refreshTask) {
    m_refreshTask->request_stop();
  }
}

std::unique_ptr<icu::TimeZone> UsageStore::systemZone() {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

int64_t UsageStore::dayIndex(Date date, const icu::TimeZone& zone) {
  return UsageDay::dayIndex(date, zone);
}

template <class T> void UsageStore::set(T& field, T value, Field which) {
  // An equal value causes no callback. Otherwise the callback runs at once, after the assignment,
  // so while load() or publish() sets several fields, an observer can see new buckets beside old
  // cursors.
  if (field == value) {
    return;
  }
  field = std::move(value);
  if (onFieldChanged) {
    onFieldChanged(which);
  }
}

void UsageStore::setHasLoaded() {
  set(m_hasLoaded, true, Field::hasLoaded);
}

void UsageStore::load() {
  const std::filesystem::path file = m_directory / "usage.json";
  const auto bytes = FileIO::readRegularFile(file, {.maxBytes = kLargestUsageFile, .followLinks = true});
  struct stat info {};
  const bool exists = ::stat(file.c_str(), &info) == 0;
  auto contents = bytes ? UsageFile::decode(*bytes, *m_zone()) : std::nullopt;
  if (!contents) {
    // Kept until the first write moves it aside: a corrupt file, or one of a newer version,
    // must not be replaced by empty counts without a trace.
    m_unreadableOnDisk = exists;
    return;
  }
  if (!contents->version && exists) {
    // The oldest files kept no per-source times: everything up to the file's last write counts
    // as counted already.
    const auto written =
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    const int64_t millis = std::chrono::floor<std::chrono::milliseconds>(written).count();
    for (auto& [agent, cursor] : contents->cursors) {
      // A cut-off the file already holds is kept; the file's write time only fills the gap.
      if (!cursor.countedBefore) {
        cursor.countedBefore = millis;
      }
    }
  }
  set(m_buckets, std::move(contents->buckets), Field::buckets);
  set(m_toolBuckets, std::move(contents->toolBuckets), Field::toolBuckets);
  set(m_needsToolBackfill, !contents->version || *contents->version < UsageFile::kVersion,
      Field::needsToolBackfill);
  set(m_cursors, std::move(contents->cursors), Field::cursors);
  set(m_hasCounts, true, Field::hasCounts);
}

bool UsageStore::refresh(const KnownServers& knownServers) {
  if (AppPreferences::loadUsageWindow(m_defaults) == UsageWindow::off) {
    return false;
  }
  if (m_refreshTask) {
    // The running refresh keeps the known servers it was started with; the ones passed in this
    // call are not used.
    return true;
  }
  set(m_lastRefreshDate, std::optional(m_loop.now()), Field::lastRefreshDate);
  RefreshInput input{m_readers,           m_cursors,
                     m_buckets,           m_toolBuckets,
                     m_needsToolBackfill, knownServers,
                     m_isHostingTests,    m_directory,
                     m_unreadableOnDisk,  std::shared_ptr<const icu::TimeZone>(m_zone())};
  m_refreshTask = runThenPost(
      m_executor, m_loop, m_owner.weak(),
      [input = std::move(input)](std::stop_token stop) { return process(input, stop); },
      [this](RefreshOutput output) { publish(std::move(output)); });
  return true;
}

void UsageStore::publish(RefreshOutput output) {
  set(m_buckets, std::move(output.buckets), Field::buckets);
  set(m_toolBuckets, std::move(output.toolBuckets), Field::toolBuckets);
  set(m_cursors, std::move(output.cursors), Field::cursors);
  set(m_needsToolBackfill, false, Field::needsToolBackfill);
  set(m_hasCounts, true, Field::hasCounts);
  if (!m_isHostingTests) {
    // When hosting tests nothing is written, so the file on disk is as it was and the flag keeps
    // its value.
    m_unreadableOnDisk = output.unreadableRemains;
  }
  // Cleared before onCountsChanged, so that callback sees no running refresh and can start a new
  // one. In the field callbacks above, refresh() still finds the task set and starts nothing.
  m_refreshTask.reset();
  if (onCountsChanged) {
    onCountsChanged();
  }
}

void UsageStore::probeCycleCompleted(const KnownServers& knownServers) {
  if (!m_hasLoaded) {
    return;
  }
  // At 599 seconds after the last start this returns; at 600 it goes on to refresh. Without an
  // earlier refresh there is no wait.
  if (m_lastRefreshDate && m_loop.now() - *m_lastRefreshDate < kRefreshSpacing) {
    return;
  }
  refresh(knownServers);
}

void UsageStore::usageWindowChanged(const KnownServers& knownServers) {
  if (onCountsChanged) {
    onCountsChanged();
  }
  if (knownServers.empty()) {
    return;
  }
  // Loading again would overwrite newer counts in memory with those on disk, so the flag is set
  // before the only load here. This also happens when the window is off; only the refresh is then
  // skipped.
  if (!m_hasLoaded) {
    setHasLoaded();
    load();
  }
  refresh(knownServers);
}

} // namespace torvik

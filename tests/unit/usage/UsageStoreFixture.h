#pragma once

// A usage store wired to virtual time, a manual worker, an in-memory preference store, a
// settable time zone and readers whose histories the test writes.

#include "UsageTestKit.h"
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"
#include "usage/UsageStore.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace torvik::test {

/// A reader over a history the test appends to; its cursor counts the events already reported,
/// so the empty cursor gives the whole history, as the reader contract asks.
class HistoryReader final : public UsageReader {
public:
  explicit HistoryReader(std::string agent) : m_agent(std::move(agent)) {}
  const std::string& agent() const override { return m_agent; }
  UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const override {
    calls.push_back({since, knownServers});
    const auto stored = since.values.find("n");
    const std::size_t from = stored == since.values.end() ? 0 : static_cast<std::size_t>(stored->second);
    UsageReadResult result{{history.begin() + static_cast<std::ptrdiff_t>(from), history.end()}, since};
    result.cursor.values["n"] = static_cast<int64_t>(history.size());
    return result;
  }

  struct Call {
    UsageCursor cursor;
    KnownServers knownServers;
  };
  mutable std::vector<Call> calls;
  std::vector<UsageEvent> history;

private:
  std::string m_agent;
};

inline std::unique_ptr<icu::TimeZone> timeZone(const std::string& id) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

class UsageStoreFixture : public ::testing::Test {
protected:
  UsageStoreFixture() { setWindow(UsageWindow::sevenDays); }

  void setWindow(UsageWindow window) { defaults.set(AppPreferences::Keys::kUsageWindow, rawValue(window)); }

  /// Creates the store over the given readers (the four agents' names by default).
  UsageStore& makeStore(bool isHostingTests = false) {
    UsageStore::Readers storeReaders(readers.begin(), readers.end());
    store = std::make_unique<UsageStore>(std::move(storeReaders), directory(), isHostingTests, defaults,
                                         executor, loop, [this] { return timeZone(zone); });
    store->onCountsChanged = [this] { ++countsChanged; };
    store->onFieldChanged = [this](UsageStore::Field field) { changes.push_back(field); };
    return *store;
  }

  /// Runs a refresh through the worker and back to the loop.
  void finishRefresh() {
    executor.runAll();
    loop.runPending();
  }

  std::filesystem::path directory() const { return home.paths().dataDir(); }
  std::filesystem::path usageFile() const { return home.paths().usageFile(); }

  TempHome home;
  MemoryDefaults defaults;
  FakeLoop loop;
  ManualExecutor executor;
  std::string zone = "UTC";
  std::shared_ptr<HistoryReader> code = std::make_shared<HistoryReader>("Code");
  std::shared_ptr<HistoryReader> hermes = std::make_shared<HistoryReader>("Hermes");
  std::vector<std::shared_ptr<HistoryReader>> readers{code, hermes};
  std::unique_ptr<UsageStore> store;
  int countsChanged = 0;
  std::vector<UsageStore::Field> changes;
};

} // namespace torvik::test

#pragma once

#include "engine/SnapshotWriter.h"
#include "exchange/WidgetReloader.h"
#include "exchange/WriteOrder.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "status/TorvikWidgetSnapshot.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace torvik {

/// Writes the widget snapshot into the shared folder and asks the widgets to redraw, only for
/// changes they show (or before a calm run's drawn snapshot grows old to them) and at most once a
/// minute: the first snapshot and the first after a quiet minute reload at once; changes inside
/// the minute get one trailing reload at its end, for whatever was written last. Notices are
/// coalesced over 0.8 s like the status file's. Main thread; the file is written on the executor,
/// in the order the snapshots were taken, and the widgets are asked to reload only once the
/// newest snapshot has reached the file.
class WidgetSnapshotWriter final : public SnapshotWriter {
public:
  /// Builds the snapshot when a write is due; nothing when there is nothing to show.
  using Build = std::function<std::optional<TorvikWidgetSnapshot>()>;

  static constexpr std::chrono::milliseconds kCoalescing{800};
  static constexpr std::chrono::milliseconds kReloadInterval{60'000};

  /// Without a shared folder nothing is ever written or reloaded. The loop, the executor and the
  /// reloader must outlive the writer.
  WidgetSnapshotWriter(Loop& loop,
                       Executor& executor,
                       std::optional<std::filesystem::path> container,
                       Build build,
                       WidgetReloader& reloader);
  ~WidgetSnapshotWriter() override;
  WidgetSnapshotWriter(const WidgetSnapshotWriter&) = delete;
  WidgetSnapshotWriter& operator=(const WidgetSnapshotWriter&) = delete;

  void scheduleWrite() override;
  /// Write outcomes are not reported (the widgets keep the previous file); the hook is ignored.
  void setOnWrite(std::function<void(std::optional<std::string> error)> onWrite) override;

  const std::optional<TorvikWidgetSnapshot>& lastWritten() const { return m_lastWritten; }
  const std::optional<TorvikWidgetSnapshot>& lastDrawn() const { return m_lastDrawn; }
  /// True while a trailing reload waits for the end of the minute.
  bool hasTrailingReload() const { return m_trailingReload.has_value(); }

private:
  void fire();
  void written(int64_t number);
  void reloadIfNeeded();

  Loop& m_loop;
  Executor& m_executor;
  const std::optional<std::filesystem::path> m_container;
  const Build m_build;
  WidgetReloader& m_reloader;
  std::optional<Loop::TimerId> m_pending;
  std::optional<TorvikWidgetSnapshot> m_lastWritten;
  std::optional<TorvikWidgetSnapshot> m_lastDrawn;
  std::optional<Loop::Clock::time_point> m_lastReloadAt;
  std::optional<Loop::TimerId> m_trailingReload;
  WriteOrder m_order;
  int64_t m_newestFinished = 0; ///< the number of the newest snapshot whose write has ended
  OwnerGuard m_owner;           ///< last
};

} // namespace torvik

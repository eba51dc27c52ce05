#pragma once

#include "platform/Date.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "widgets/core/TorvikTimelineProvider.h"

#include <chrono>
#include <functional>
#include <optional>

namespace torvik {

/// Keeps the placed widgets' entry current, as the desktop's widget service would: a timeline
/// is asked for at start, at the reload date it names, whenever the application sends its reload
/// signal and at the moment its snapshot goes stale. There the file is read again, so the widgets
/// fade only when the snapshot on disk is still old, not merely the one they were last given.
/// While a fresh snapshot is drawn, a tick once a minute keeps its "checked …" age current.
/// Nothing else wakes it. Main thread.
class WidgetTimeline {
public:
  using Read = std::function<std::optional<TorvikWidgetSnapshot>()>;
  using Redraw = std::function<void(const TorvikWidgetEntry&)>;

  static constexpr std::chrono::seconds kTick{60};

  /// `now` is the wall clock, `read` reads the snapshot file, `redraw` draws an entry (called once
  /// per new timeline and per tick). The loop must outlive the timeline.
  WidgetTimeline(Loop& loop, std::function<Date()> now, Read read, Redraw redraw);
  ~WidgetTimeline();
  WidgetTimeline(const WidgetTimeline&) = delete;
  WidgetTimeline& operator=(const WidgetTimeline&) = delete;

  /// Reads the first timeline and draws it.
  void start();
  /// The application's reload signal: a new timeline at once.
  void reload();

  /// The entry drawn now (none before start).
  const std::optional<TorvikWidgetEntry>& entry() const { return m_entry; }
  /// The wall clock the drawn texts count from.
  Date now() const { return m_now(); }
  /// The moment of the next new timeline (none before start).
  std::optional<Date> nextTimelineAt() const;
  bool isTicking() const { return m_tickTimer.has_value(); }

private:
  void rebuild();
  void scheduleDate();
  void scheduleTick();
  void tick();
  void cancelTimers();
  std::chrono::milliseconds delayUntil(Date date) const;

  Loop& m_loop;
  const std::function<Date()> m_now;
  const Read m_read;
  const Redraw m_redraw;
  std::optional<TorvikTimeline> m_timeline;
  std::optional<TorvikWidgetEntry> m_entry;
  std::optional<Loop::TimerId> m_dateTimer;
  std::optional<Loop::TimerId> m_tickTimer;
  OwnerGuard m_owner; ///< last
};

} // namespace torvik

#include "widgets/core/WidgetTimeline.h"

#include <cmath>

namespace torvik {

WidgetTimeline::WidgetTimeline(Loop& loop, std::function<Date()> now, Read read, Redraw redraw)
    : m_loop(loop), m_now(std::move(now)), m_read(std::move(read)), m_redraw(std::move(redraw)) {}

WidgetTimeline::~WidgetTimeline() {
  cancelTimers();
}

void WidgetTimeline::start() {
  rebuild();
}

void WidgetTimeline::reload() {
  rebuild();
}

std::optional<Date> WidgetTimeline::nextTimelineAt() const {
  if (!m_timeline) {
    return std::nullopt;
  }
  // The second entry, when there is one, is the stale moment: the file is read again then.
  return m_timeline->entries.size() > 1 ? std::min(m_timeline->entries[1].date, m_timeline->reloadAfter)
                                        : m_timeline->reloadAfter;
}

void WidgetTimeline::rebuild() {
  cancelTimers();
  const Date now = m_now();
  m_timeline = TorvikTimelineProvider::timeline(m_read(), now);
  m_entry = m_timeline->entries.front();
  scheduleDate();
  scheduleTick();
  m_redraw(*m_entry);
}

void WidgetTimeline::scheduleDate() {
  m_dateTimer = m_loop.after(delayUntil(*nextTimelineAt()), [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      m_dateTimer.reset();
      rebuild();
    }
  });
}

void WidgetTimeline::scheduleTick() {
  if (!m_entry->snapshot || m_entry->isStale()) {
    return; // nothing drawn counts its age
  }
  // Tick when the age reaches its next whole minute, so "checked 2 min ago" turns on time.
  const double age = secondsSince1970(m_now()) - secondsSince1970(m_entry->snapshot->generated);
  const double period = static_cast<double>(kTick.count());
  const double next = age < 0 ? period : (std::floor(age / period) + 1) * period - age;
  const auto delay = std::chrono::milliseconds(static_cast<int64_t>(std::ceil(next * 1000)));
  m_tickTimer = m_loop.after(delay, [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      m_tickTimer.reset();
      tick();
    }
  });
}

void WidgetTimeline::tick() {
  // After a suspend the loop's timers run late; a date the wall clock has passed is due now.
  if (m_now() >= *nextTimelineAt()) {
    rebuild();
    return;
  }
  scheduleTick();
  m_redraw(*m_entry);
}

void WidgetTimeline::cancelTimers() {
  if (m_dateTimer) {
    m_loop.cancel(*m_dateTimer);
    m_dateTimer.reset();
  }
  if (m_tickTimer) {
    m_loop.cancel(*m_tickTimer);
    m_tickTimer.reset();
  }
}

std::chrono::milliseconds WidgetTimeline::delayUntil(Date date) const {
  const double seconds = secondsSince1970(date) - secondsSince1970(m_now());
  if (!(seconds > 0)) {
    return std::chrono::milliseconds(0);
  }
  return std::chrono::milliseconds(static_cast<int64_t>(std::ceil(seconds * 1000)));
}

} // namespace torvik

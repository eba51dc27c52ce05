/*
 * Turns knob movements into stored check intervals. While m_drag is set, position() and shown()
 * read it; otherwise they read the stored seconds through m_stored. A pointer movement only sets
 * m_drag, and letting the knob go runs a timed glide whose last step writes through m_store.
 * Outside a drag, keyboard and minute requests write without a glide. A new movement, a cancel and
 * destruction each stop a pending glide first.
 */
#include "settings/IntervalSlider.h"

#include "model/AppPreferences.h"

#include <algorithm>
#include <cmath>

namespace torvik {

IntervalSlider::IntervalSlider(Loop& loop,
                               std::function<std::optional<int64_t>()> stored,
                               std::function<void(ProbeInterval)> store)
    : m_loop(loop), m_stored(std::move(stored)), m_store(std::move(store)) {}

IntervalSlider::~IntervalSlider() {
  // The pending frame's callback captures this, so it must be cancelled before the members go.
  stopGlide();
}

std::string IntervalSlider::label(ProbeInterval interval) {
  switch (interval.value()) {
  case ProbeInterval::oneMinute:
    return "1 min";
  case ProbeInterval::fiveMinutes:
    return "5 min";
  case ProbeInterval::fifteenMinutes:
    return "15 min";
  case ProbeInterval::thirtyMinutes:
    return "30 min";
  case ProbeInterval::oneHour:
    return "1 h";
  case ProbeInterval::fourHours:
    return "4 h";
  case ProbeInterval::manual:
    return "Manual";
  }
  return {};
}

std::vector<std::string> IntervalSlider::labels() {
  std::vector<std::string> all;
  for (const auto interval : ProbeInterval::kAllCases) {
    all.push_back(label(interval));
  }
  return all;
}

ProbeInterval IntervalSlider::stopForMinutes(ProbeInterval from, double wanted) {
  // The stops ordered by their minutes, manual (0) first.
  std::vector<ProbeInterval> stops(ProbeInterval::kAllCases.begin(), ProbeInterval::kAllCases.end());
  std::stable_sort(stops.begin(), stops.end(),
                   [](ProbeInterval a, ProbeInterval b) { return a.rawValue() < b.rawValue(); });
  const double now = minutes(from);
  // NaN compares false with everything, so without this test it would count as a wish to go down
  // and move the knob one stop lower.
  if (std::isnan(wanted) || wanted == now) {
    return from;
  }
  for (const ProbeInterval stop : stops) {
    if (minutes(stop) == wanted) {
      return stop;
    }
  }
  const auto at = std::find(stops.begin(), stops.end(), from);
  const bool up = wanted > now;
  if ((up && at + 1 == stops.end()) || (!up && at == stops.begin())) {
    return from;
  }
  const ProbeInterval next = up ? *(at + 1) : *(at - 1);
  // Short of the next stop still moves there: from 15, a wish for 16 gives 30. Further out the
  // loop below decides: from 15, a wish for 100 gives 60, which is 40 away while 240 is 140 away.
  // From 5, a wish for 45 ties 30 with 60 and gives 30, the nearer to 5.
  if (up ? wanted < minutes(next) : wanted > minutes(next)) {
    return next;
  }
  // Past the next stop: the nearest one, the nearer to `from` on a tie.
  ProbeInterval best = next;
  for (const ProbeInterval stop : stops) {
    const double distance = std::abs(minutes(stop) - wanted);
    const double bestDistance = std::abs(minutes(best) - wanted);
    if (distance < bestDistance ||
        (distance == bestDistance && std::abs(minutes(stop) - now) < std::abs(minutes(best) - now))) {
      best = stop;
    }
  }
  return best;
}

void IntervalSlider::minutesRequested(double wanted) {
  const ProbeInterval stop = stopForMinutes(shown(), wanted);
  if (stop != shown()) {
    moved(stop.position(), false);
  }
}

ProbeInterval IntervalSlider::storedInterval() const {
  const auto stored = m_stored();
  return stored ? ProbeInterval::fromStored(*stored) : AppPreferences::Defaults::kProbeInterval;
}

double IntervalSlider::position() const {
  return m_drag ? *m_drag : static_cast<double>(storedInterval().position());
}

ProbeInterval IntervalSlider::shown() const {
  return m_drag ? ProbeInterval::nearest(*m_drag) : storedInterval();
}

// Compares the raw stored seconds, not the stop read from them, so a stored number that is no
// stop's own value gets replaced. With nothing stored the default counts as stored, and choosing
// it writes nothing.
void IntervalSlider::storeUnlessEqual(ProbeInterval interval) {
  const int64_t stored = m_stored().value_or(AppPreferences::Defaults::kProbeInterval.rawValue());
  if (interval.rawValue() != stored) {
    m_store(interval);
  }
}

void IntervalSlider::moved(double position, bool pointerDown) {
  // A frame left pending would overwrite the new position and later store the old target.
  stopGlide();
  if (!m_isDragging && !pointerDown) {
    // The step starts from the stored stop, so a glide cut short here leaves its target unstored.
    const ProbeInterval next = ProbeInterval::stepped(storedInterval(), position);
    m_drag.reset();
    storeUnlessEqual(next);
    m_changed.emit();
    return;
  }
  m_drag = position;
  m_changed.emit();
}

void IntervalSlider::editingChanged(bool editing) {
  m_isDragging = editing;
  if (!editing) {
    snapAndSave();
  }
}

void IntervalSlider::cancel() {
  stopGlide();
  m_isDragging = false;
  if (m_drag) {
    m_drag.reset();
    m_changed.emit();
  }
}

void IntervalSlider::snapAndSave() {
  // Without a drag position there is nothing to snap, so a press that never moved the knob stores
  // nothing.
  if (!m_drag) {
    return;
  }
  const ProbeInterval target = ProbeInterval::nearest(*m_drag);
  stopGlide();
  glide(ProbeInterval::snapFrames(*m_drag, target.position(), kGlideFrames), 0, target);
}

// Shows one frame and schedules the next, handing the list along. The call after the last frame
// does the storing, so nine frames store 9 x 16 = 144 ms after release at the earliest.
void IntervalSlider::glide(std::vector<double> frames, std::size_t next, ProbeInterval target) {
  if (next == frames.size()) {
    m_glideTimer.reset();
    // Stored before m_drag is cleared, so that position() never falls back to the old stop in
    // between.
    storeUnlessEqual(target);
    m_drag.reset();
    m_changed.emit();
    return;
  }
  m_drag = frames[next];
  m_changed.emit();
  m_glideTimer = m_loop.after(kFrameTime, [this, frames = std::move(frames), next, target]() mutable {
    glide(std::move(frames), next + 1, target);
  });
}

void IntervalSlider::stopGlide() {
  if (m_glideTimer) {
    m_loop.cancel(*m_glideTimer);
    m_glideTimer.reset();
  }
}

} // namespace torvik

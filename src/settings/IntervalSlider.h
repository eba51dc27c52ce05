#pragma once

#include "model/ProbeInterval.h"
#include "platform/Loop.h"
#include "platform/Signal.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The check-interval slider of the General pane: seven stops, a knob that follows the pointer
/// without snapping while dragged, glides to the nearest stop when let go and only then stores
/// it; a keyboard change moves at least one stop and stores at once. Main thread; the glide runs
/// on the loop's timers.
class IntervalSlider {
public:
  /// `stored` reads the stored seconds (none when nothing is stored); `store` writes a stop.
  IntervalSlider(Loop& loop,
                 std::function<std::optional<int64_t>()> stored,
                 std::function<void(ProbeInterval)> store);
  ~IntervalSlider();
  IntervalSlider(const IntervalSlider&) = delete;
  IntervalSlider& operator=(const IntervalSlider&) = delete;

  /// The frames of the glide, and the time between two.
  static constexpr int kGlideFrames = 9;
  static constexpr std::chrono::milliseconds kFrameTime{16};

  /// "1 min", "5 min", "15 min", "30 min", "1 h", "4 h", "Manual".
  static std::string label(ProbeInterval interval);
  /// The seven labels, in slider order.
  static std::vector<std::string> labels();

  /// The minutes between checks at a stop, as assistive technology reads the slider's value: 0 for
  /// manual.
  static double minutes(ProbeInterval interval) { return interval.rawValue() / 60.0; }
  /// The most minutes a stop has.
  static constexpr double kMostMinutes = 240;
  /// The stop that a value in minutes asks for, from the stop `from`: the stop of exactly those
  /// minutes; else the next stop toward them, or the stop nearest to them when they lie past that
  /// one. So assistive technology that steps the value by a minute still moves a stop.
  static ProbeInterval stopForMinutes(ProbeInterval from, double minutes);

  /// Where the knob sits: the drag position while there is one, else the stored stop's.
  double position() const;
  /// The stop the value text and the caption show.
  ProbeInterval shown() const;
  /// The knob is being dragged or glides.
  bool isMoving() const { return m_drag.has_value(); }

  /// The slider's value changed to `position`; `pointerDown` when a drag or a pressed pointer
  /// moved it, false for the keyboard and assistive technology.
  void moved(double position, bool pointerDown);
  /// Assistive technology asked for a value in minutes: the stop it asks for is stored at once,
  /// as a keyboard change is.
  void minutesRequested(double minutes);
  /// The user took hold of the knob (true) or let it go (false, which starts the glide).
  void editingChanged(bool editing);
  /// Ends a drag or glide without storing anything (the pane went away).
  void cancel();

  /// Told when the knob's position or the shown stop changed.
  Signal<>& changed() { return m_changed; }

private:
  ProbeInterval storedInterval() const;
  void storeUnlessEqual(ProbeInterval interval);
  void snapAndSave();
  void glide(std::vector<double> frames, std::size_t next, ProbeInterval target);
  void stopGlide();

  Loop& m_loop;
  std::function<std::optional<int64_t>()> m_stored;
  std::function<void(ProbeInterval)> m_store;
  std::optional<double> m_drag;
  bool m_isDragging = false;
  std::optional<Loop::TimerId> m_glideTimer;
  Signal<> m_changed;
};

} // namespace torvik

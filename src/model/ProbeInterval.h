#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace torvik {

/// The time between automatic check cycles. The raw value is in seconds; `manual` (0) means no
/// automatic checks. The cases, in order, are also the seven stops (positions 0 to 6) of the
/// settings slider.
class ProbeInterval {
public:
  enum Value : int {
    oneMinute = 60,
    fiveMinutes = 300,
    fifteenMinutes = 900,
    thirtyMinutes = 1800,
    oneHour = 3600,
    fourHours = 14400,
    manual = 0,
  };

  constexpr ProbeInterval(Value value) : m_value(value) {}

  /// Every case in slider order.
  static constexpr std::array<Value, 7> kAllCases = {oneMinute, fiveMinutes, fifteenMinutes, thirtyMinutes,
                                                     oneHour,   fourHours,   manual};
  static constexpr int kLastPosition = static_cast<int>(kAllCases.size()) - 1;

  constexpr Value value() const { return m_value; }
  /// Seconds between automatic cycles; 0 for manual.
  constexpr int rawValue() const { return m_value; }
  /// The slider stop, 0 to 6.
  int position() const;
  /// The case at a slider stop, clamped to 0...6.
  static ProbeInterval atPosition(int position);

  /// The case of exactly one raw value; any other integer gives nothing.
  static std::optional<ProbeInterval> fromRawValue(int64_t raw);
  /// Reads stored seconds: an exact raw value gives its case, zero or less fifteen minutes, and
  /// any other positive value the nearest automatic interval (the shorter one on a tie).
  static ProbeInterval fromStored(int64_t seconds);
  /// The stop nearest to a slider position (halves rounded away from zero), clamped to 0...6.
  static ProbeInterval nearest(double sliderPosition);
  /// Moves the knob one stop at a time toward a drag position; a drag of a whole stop or more
  /// jumps to the nearest stop.
  static ProbeInterval stepped(ProbeInterval from, double toward);
  /// Knob positions of the snap animation from `from` to `to`: `count` frames of a cubic
  /// ease-out, the last exactly `to`; only `to` when count <= 0 or the two are equal.
  static std::vector<double> snapFrames(double from, double to, int count);

  bool operator==(const ProbeInterval&) const = default;

private:
  Value m_value;
};

} // namespace torvik

#pragma once

#include <cstdint>
#include <vector>

/// The widgets' segmented health ring as arithmetic: which stretch of the circle each kind of
/// server takes, the rest left to the track.
namespace torvik::RingArcs {

enum class Kind { broken, attention, fine };

/// One coloured stretch, as fractions of the full circle from the top.
struct Arc {
  Kind kind = Kind::fine;
  double from = 0;
  double to = 0;

  bool operator==(const Arc&) const = default;
};

/// A single broken or attention server still takes this much of the circle.
inline constexpr double kMinimumShare = 0.045;
/// At most this much of the circle is left blank at each end of an arc between kinds.
inline constexpr double kMaximumGap = 0.007;

/// The arcs for the counts (negative counts count as none). Quiet servers take part in the total
/// but get no arc. A lone kind fills the circle without gaps; otherwise the arcs follow one
/// another from the top (broken, attention, fine) with small gaps.
std::vector<Arc> arcs(int64_t broken, int64_t attention, int64_t fine, int64_t quiet);

} // namespace torvik::RingArcs

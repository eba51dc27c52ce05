#pragma once

#include "status/TorvikWidgetSnapshot.h"
#include "widgets/core/RingArcs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The counts a ring is drawn from.
struct RingCounts {
  int64_t broken = 0;
  int64_t attention = 0;
  int64_t fine = 0;
  int64_t quiet = 0; ///< counted in the total, drawn as track only

  bool operator==(const RingCounts&) const = default;
};

/// How the text in the middle of the status ring is coloured.
enum class RingTone { primary, broken, degraded };

/// One ring as the views draw it.
struct RingLook {
  RingCounts counts;
  std::vector<RingArcs::Arc> arcs;
  std::string centerText; ///< the status ring's number; empty for an agent's ring
  RingTone centerTone = RingTone::primary;
  std::string accessibilityLabel;

  bool operator==(const RingLook&) const = default;
};

namespace WidgetRing {

/// "44 fine, 2 need attention"; "1 needs attention" for one.
std::string accessibilityLabel(const RingCounts& counts);

} // namespace WidgetRing

/// The overall ring of the status and problems widgets.
namespace StatusRing {

/// Problems split into broken and attention (all broken when the split is unknown), the fine
/// servers, and the rest as quiet; a bare track before the first check.
RingCounts counts(const TorvikWidgetSnapshot& snapshot);
/// "…" before the first check, the problem count, or the servers in use when all is fine.
std::string centerText(const TorvikWidgetSnapshot& snapshot);
RingTone centerTone(const TorvikWidgetSnapshot& snapshot);
RingLook look(const TorvikWidgetSnapshot& snapshot);

} // namespace StatusRing

/// One agent's ring in the agents widget.
namespace AgentRing {

RingCounts counts(const TorvikWidgetSnapshot::Agent& agent);
/// The logo image's name when it is a plain asset name ("agent-cursor"); none otherwise, so
/// that a name from the file never reaches a path.
std::optional<std::string> logo(const TorvikWidgetSnapshot::Agent& agent);
/// The first character of the name in upper case, drawn when there is no logo.
std::string initial(const std::string& name);

} // namespace AgentRing
} // namespace torvik

/*
 * Divides a circle among three kinds of server. No servers or a lone kind are settled at once;
 * otherwise the problem kinds get at least a minimum share, fine takes what is left, and the arcs
 * are laid end to end from 0.
 */
#include "widgets/core/RingArcs.h"

#include <algorithm>

namespace torvik::RingArcs {

std::vector<Arc> arcs(int64_t broken, int64_t attention, int64_t fine, int64_t quiet) {
  // Counts come from a file: add as reals so that no sum can overflow.
  const double b = static_cast<double>(std::max<int64_t>(broken, 0));
  const double a = static_cast<double>(std::max<int64_t>(attention, 0));
  const double f = static_cast<double>(std::max<int64_t>(fine, 0));
  const double q = static_cast<double>(std::max<int64_t>(quiet, 0));
  const double total = b + a + f + q;
  if (total < 1) {
    return {};
  }
  if (quiet <= 0) {
    if (broken <= 0 && attention <= 0) {
      return {{Kind::fine, 0, 1}};
    }
    if (fine <= 0 && (broken >= 1) != (attention >= 1)) {
      return {{attention >= 1 ? Kind::attention : Kind::broken, 0, 1}};
    }
  }
  const double brokenShare = broken < 1 ? 0 : std::max(b / total, kMinimumShare);
  const double attentionShare = attention < 1 ? 0 : std::max(a / total, kMinimumShare);
  // Fine pays for the raised shares: with 1 broken and 99 fine, broken grows from 0.01 to 0.045
  // and fine gets 0.955.
  const double rest = 1 - q / total - (brokenShare + attentionShare);
  const double fineShare = rest >= 0 && fine > 0 ? rest : 0;

  std::vector<Arc> result;
  double position = 0;
  for (const auto& [kind, share] :
       {std::pair{Kind::broken, brokenShare}, std::pair{Kind::attention, attentionShare},
        std::pair{Kind::fine, fineShare}}) {
    if (!(share > 0)) {
      continue;
    }
    const double end = std::min(position + share, 1.0);
    // A quarter at most, so that an arc keeps at least half its share; 0.045 from the top is drawn
    // from 0.007 to 0.038.
    const double gap = std::min((end - position) * 0.25, kMaximumGap);
    result.push_back({kind, position + gap, end - gap});
    position = end;
  }
  return result;
}

} // namespace torvik::RingArcs

/*
 * Decides whether the widgets need to redraw by comparing the snapshot they drew with the next
 * one. reloadWanted relies on displayDiffers to answer true for an empty drawn, so the
 * dereferences after that call need no check of their own.
 */
#include "exchange/WidgetReloadPolicy.h"

namespace torvik::WidgetReloadPolicy {

bool displayDiffers(const std::optional<TorvikWidgetSnapshot>& previous, const TorvikWidgetSnapshot& next) {
  if (!previous) {
    return true;
  }
  const TorvikWidgetSnapshot& p = *previous;
  return p.firstCheckDone != next.firstCheckDone || p.totalServers != next.totalServers ||
         p.problemCount != next.problemCount || p.fineCount != next.fineCount ||
         p.problems != next.problems || p.agents != next.agents || p.brokenCount != next.brokenCount ||
         p.inUse != next.inUse || p.toolsOff != next.toolsOff || p.agentCount != next.agentCount;
}

bool reloadWanted(const std::optional<TorvikWidgetSnapshot>& drawn, const TorvikWidgetSnapshot& next) {
  if (displayDiffers(drawn, next)) {
    return true;
  }
  // The widgets judge the snapshot they hold by its own interval: a new interval moves the
  // moment they fade.
  const double limit = drawn->staleAfterSeconds();
  if (limit != next.staleAfterSeconds()) {
    return true;
  }
  const double age = secondsSince1970(next.generated) - secondsSince1970(drawn->generated);
  // Age is counted between the two snapshots, not up to the present: with a limit of 600 s, 299 s
  // gives false and 300 s true.
  return age >= limit / 2;
}

} // namespace torvik::WidgetReloadPolicy

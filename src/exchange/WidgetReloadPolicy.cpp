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

} // namespace torvik::WidgetReloadPolicy

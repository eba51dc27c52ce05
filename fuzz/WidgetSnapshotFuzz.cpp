// Feeds arbitrary text to the strict widget-snapshot decoder and, when it decodes, checks that
// it survives writing and reading back, and draws every widget from it, fresh and stale, with
// arcs that stay on the circle.
#include "widgets/core/AgentsWidgetView.h"
#include "widgets/core/ProblemsWidgetView.h"
#include "widgets/core/StatusWidgetView.h"
#include "widgets/core/TorvikTimelineProvider.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

void checkArcs(const torvik::RingLook& ring) {
  for (const auto& arc : ring.arcs) {
    if (!(0 <= arc.from && arc.from <= arc.to && arc.to <= 1)) {
      std::abort();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvik;
  static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = TorvikWidgetSnapshot::decode(text);
  if (!decoded) {
    return 0;
  }
  const auto again = TorvikWidgetSnapshot::decode(decoded->encoded());
  if (!again || !(*again == *decoded)) {
    std::abort();
  }
  const auto timeline = TorvikTimelineProvider::timeline(*decoded, decoded->generated);
  for (const TorvikWidgetEntry& entry : timeline.entries) {
    checkArcs(StatusWidgetView::content(entry, entry.date, *zone).ring);
    checkArcs(ProblemsWidgetView::content(entry, entry.date, *zone).ring);
    for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
      for (const AgentCell& cell : AgentsWidgetView::content(entry, family, entry.date, *zone).agents) {
        checkArcs(cell.ring);
      }
    }
  }
  return 0;
}

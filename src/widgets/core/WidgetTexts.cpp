/*
 * Builds the widgets' wording from the snapshot's counts, with the singular for exactly 1. An
 * optional count that is absent drops its part of the text instead of reading as zero. Both
 * headlines look at firstCheckDone before the problem count, so that zero problems before the
 * first check is not announced as "All fine".
 */
#include "widgets/core/WidgetTexts.h"

#include "model/RelativeAge.h"
#include "platform/LocalTime.h"
#include "platform/Numbers.h"
#include "widgets/core/SaturatingCount.h"

#include <algorithm>

namespace torvik::WidgetTexts {

std::string serverCount(int64_t servers) {
  return Numbers::text(servers) + (servers == 1 ? " server" : " servers");
}

std::string inUseLine(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.inUse) {
    return serverCount(snapshot.totalServers);
  }
  const std::string inUse = Numbers::text(*snapshot.inUse) + " in use";
  if (!snapshot.toolsOff || *snapshot.toolsOff < 1) {
    return inUse;
  }
  return inUse + " \u00B7 " + Numbers::text(*snapshot.toolsOff) +
         (*snapshot.toolsOff == 1 ? " tool" : " tools") + " off";
}

std::string countWords(const TorvikWidgetSnapshot::Agent& agent) {
  if (!agent.offCount || *agent.offCount < 1 || agent.serverCount < 1) {
    return Numbers::text(agent.serverCount);
  }
  // 12 servers with 3 off read "9/12"; more off than there are servers reads as 0 on, not as a
  // negative number.
  const int64_t on = std::max<int64_t>(0, SaturatingCount::subtract(agent.serverCount, *agent.offCount));
  return Numbers::text(on) + "/" + Numbers::text(agent.serverCount);
}

std::string needAttention(int64_t problems) {
  return Numbers::text(problems) + (problems == 1 ? " needs attention" : " need attention");
}

std::string countedHeadline(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.firstCheckDone) {
    return "Checking\u2026";
  }
  if (snapshot.problemCount == 0) {
    return "All fine";
  }
  return Numbers::text(snapshot.problemCount) + (snapshot.problemCount == 1 ? " needs you" : " need you");
}

std::string shortHeadline(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.firstCheckDone) {
    return "Checking\u2026";
  }
  if (snapshot.problemCount == 0) {
    return "All fine";
  }
  return snapshot.problemCount == 1 ? "needs you" : "need you";
}

std::string checkedAt(Date generated, bool stale, Date now, const icu::TimeZone& zone) {
  // A clock time stays right without a redraw. WidgetTimeline stops its ticks for a stale entry,
  // so a relative age would stand still.
  if (stale) {
    return "Not updated since " + LocalTime::format(generated, "HH:mm", zone);
  }
  return "checked " + RelativeAge::text(generated, now);
}

} // namespace torvik::WidgetTexts

/*
 * Turns a snapshot's counts into what a ring is drawn from. The overall ring and the agents' rings
 * split their counts by the same rule. For the overall ring, look() takes the counts first, as the
 * arcs and the accessibility label are both derived from them, while the centre's text and tone
 * come straight from the snapshot.
 */
#include "widgets/core/WidgetRings.h"

#include "platform/Numbers.h"
#include "platform/Unicode.h"
#include "widgets/core/SaturatingCount.h"
#include "widgets/core/WidgetTexts.h"

#include <algorithm>

namespace torvik {
namespace {

/// Problems split by how many of them are broken; all count as broken when that is unknown.
RingCounts splitProblems(int64_t problems, std::optional<int64_t> brokenCount, int64_t fine, int64_t total) {
  RingCounts counts;
  // Of 5 problems with 2 broken, 3 are left for attention; with the split unknown it is 5 and 0.
  // The minimum caps a broken count of 9 at 5, so attention can't go below zero.
  counts.broken = std::min(problems, brokenCount.value_or(problems));
  counts.attention = SaturatingCount::subtract(problems, counts.broken);
  counts.fine = fine;
  // A total of 48 with 2 problems and 44 fine leaves 2 quiet. Counts that add up to more than the
  // total give 0 rather than a negative share.
  counts.quiet =
      std::max<int64_t>(0, SaturatingCount::subtract(SaturatingCount::subtract(total, problems), fine));
  return counts;
}

} // namespace

namespace WidgetRing {

std::string accessibilityLabel(const RingCounts& counts) {
  return Numbers::text(counts.fine) + " fine, " +
         WidgetTexts::needAttention(SaturatingCount::add(counts.broken, counts.attention));
}

} // namespace WidgetRing

namespace StatusRing {

RingCounts counts(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.firstCheckDone) {
    // A single quiet unit gives the ring a total without any coloured arc.
    return {0, 0, 0, 1};
  }
  return splitProblems(snapshot.problemCount, snapshot.brokenCount, snapshot.fineCount,
                       snapshot.totalServers);
}

std::string centerText(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.firstCheckDone) {
    return "\u2026";
  }
  if (snapshot.problemCount > 0) {
    return Numbers::text(snapshot.problemCount);
  }
  return Numbers::text(snapshot.inUse.value_or(snapshot.totalServers));
}

RingTone centerTone(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.firstCheckDone || snapshot.problemCount <= 0) {
    return RingTone::primary;
  }
  // An unknown split falls back to the problem count, which is at least 1 here, so it reads as
  // broken. Only a known count with nothing broken is degraded.
  return snapshot.brokenCount.value_or(snapshot.problemCount) >= 1 ? RingTone::broken : RingTone::degraded;
}

RingLook look(const TorvikWidgetSnapshot& snapshot) {
  RingLook ring;
  ring.counts = counts(snapshot);
  ring.arcs = RingArcs::arcs(ring.counts.broken, ring.counts.attention, ring.counts.fine, ring.counts.quiet);
  ring.centerText = centerText(snapshot);
  ring.centerTone = centerTone(snapshot);
  ring.accessibilityLabel = WidgetRing::accessibilityLabel(ring.counts);
  return ring;
}

} // namespace StatusRing

namespace AgentRing {

RingCounts counts(const TorvikWidgetSnapshot::Agent& agent) {
  return splitProblems(agent.problemCount, agent.brokenCount, agent.fineCount, agent.serverCount);
}

std::optional<std::string> logo(const TorvikWidgetSnapshot::Agent& agent) {
  // The empty name needs its own test, because all_of is true for an empty range.
  if (!agent.logo || agent.logo->empty() || agent.logo->size() > 64) {
    return std::nullopt;
  }
  const bool plain = std::all_of(agent.logo->begin(), agent.logo->end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  return plain ? agent.logo : std::nullopt;
}

std::string initial(const std::string& name) {
  return Unicode::uppercased(Unicode::graphemePrefix(Unicode::sanitizedUTF8(name), 1));
}

} // namespace AgentRing
} // namespace torvik

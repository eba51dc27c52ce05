/*
 * Turns one entry into the ring, words and rows of the problems widget, without drawing. An entry
 * without a snapshot gives the default content, whose `empty` is still true. Otherwise either the
 * rows or the calm texts are filled, not both.
 */
#include "widgets/core/ProblemsWidgetView.h"

#include "platform/Numbers.h"
#include "widgets/core/SaturatingCount.h"
#include "widgets/core/WidgetTexts.h"

namespace torvik::ProblemsWidgetView {
namespace {

ProblemRow rowOf(const TorvikWidgetSnapshot::Problem& problem) {
  ProblemRow row;
  row.name = problem.name;
  row.status = problem.status;
  // A problem that does not say whether it is broken counts as broken.
  row.isBroken = problem.isBroken.value_or(true);
  if (problem.agents) {
    for (const std::string& agent : *problem.agents) {
      row.agentsLine += (row.agentsLine.empty() ? "" : ", ") + agent;
    }
  }
  return row;
}

} // namespace

std::string underRing(const TorvikWidgetSnapshot& snapshot) {
  if (!snapshot.inUse) {
    return WidgetTexts::serverCount(snapshot.totalServers);
  }
  // The short form needs a finished check without problems; during the first check, or with 2
  // problems, 46 servers read "of 46 in use".
  if (snapshot.firstCheckDone && snapshot.problemCount == 0) {
    return "in use";
  }
  return "of " + Numbers::text(*snapshot.inUse) + " in use";
}

ProblemsWidgetContent content(const TorvikWidgetEntry& entry, Date now, const icu::TimeZone& zone) {
  ProblemsWidgetContent content;
  if (!entry.snapshot) {
    return content;
  }
  const TorvikWidgetSnapshot& snapshot = *entry.snapshot;
  content.empty = false;
  content.stale = entry.isStale();
  content.ring = StatusRing::look(snapshot);
  content.headline = WidgetTexts::shortHeadline(snapshot);
  content.underRing = underRing(snapshot);
  for (std::size_t i = 0; i < snapshot.problems.size() && i < kMaxRows; ++i) {
    content.rows.push_back(rowOf(snapshot.problems[i]));
  }
  if (content.rows.empty()) {
    content.calmTitle = snapshot.firstCheckDone ? "All fine" : "Checking\u2026";
    content.calmLine = WidgetTexts::inUseLine(snapshot);
  }
  // Counted from the snapshot's total, not its list: 7 problems with 3 rows give "+4 more", 2 with
  // 2 rows give nothing.
  const int64_t more =
      SaturatingCount::subtract(snapshot.problemCount, static_cast<int64_t>(content.rows.size()));
  if (more >= 1) {
    content.moreText = "+" + Numbers::text(more) + " more \u00B7";
  }
  content.checkedAt = WidgetTexts::checkedAt(snapshot.generated, content.stale, now, zone);
  return content;
}

} // namespace torvik::ProblemsWidgetView

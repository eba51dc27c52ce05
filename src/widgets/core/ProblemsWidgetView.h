#pragma once

#include "widgets/core/TorvikWidgetEntry.h"
#include "widgets/core/WidgetRings.h"

#include <cstddef>
#include <string>
#include <unicode/timezone.h>
#include <vector>

namespace torvik {

/// One server that needs the user.
struct ProblemRow {
  std::string name;
  std::string agentsLine; ///< the agents that declare it, joined; empty when none are known
  std::string status;
  bool isBroken = true; ///< a diamond mark; an open ring when false

  bool operator==(const ProblemRow&) const = default;
};

/// What the problems widget draws for one entry: the overall ring with its words on the left, the
/// first problems (or a calm message) on the right, and a footer.
struct ProblemsWidgetContent {
  bool empty = true;
  bool stale = false;
  RingLook ring;
  std::string headline;
  std::string underRing;
  std::vector<ProblemRow> rows;
  std::string calmTitle; ///< instead of rows when there are none: "Checking…" or "All fine"
  std::string calmLine;  ///< under it: the servers in use
  std::string moreText;  ///< "+4 more ·" when more problems exist than rows; else empty
  std::string checkedAt;

  bool operator==(const ProblemsWidgetContent&) const = default;
};

namespace ProblemsWidgetView {

/// At most this many problem rows.
inline constexpr std::size_t kMaxRows = 3;

/// "48 servers", "in use" (the ring shows the number) or "of 46 in use".
std::string underRing(const TorvikWidgetSnapshot& snapshot);
ProblemsWidgetContent content(const TorvikWidgetEntry& entry, Date now, const icu::TimeZone& zone);

} // namespace ProblemsWidgetView
} // namespace torvik

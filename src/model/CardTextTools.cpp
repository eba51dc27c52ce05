// The card's tool list: its sections, titles and the last-used dates.

#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "model/NormalizedName.h"
#include "model/UsageDay.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <limits>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace torvik::CardText {

namespace {

std::string plural(int64_t count, std::string_view noun) {
  return Numbers::text(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The date `days` days before `now` in `zone`, written in English whatever the process locale:
// "MMM d" within the year of `now`, else "MMM d, yyyy". Nothing when the calendar cannot form it.
std::optional<std::string> englishDate(Date now, int64_t days, const icu::TimeZone& zone) {
  if (days > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zone, status);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  calendar.setTime(static_cast<UDate>(millis.count()), status);
  const int32_t thisYear = calendar.get(UCAL_EXTENDED_YEAR, status);
  calendar.add(UCAL_DATE, -static_cast<int32_t>(days), status);
  const int32_t year = calendar.get(UCAL_EXTENDED_YEAR, status);
  const UDate then = calendar.getTime(status);
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  const icu::UnicodeString pattern(year == thisYear ? "MMM d" : "MMM d, yyyy", -1, US_INV);
  icu::SimpleDateFormat format(pattern, icu::Locale("en_US_POSIX"), status);
  if (U_FAILURE(status)) {
    return std::nullopt;
  }
  format.setTimeZone(zone);
  icu::UnicodeString text;
  format.format(then, text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

} // namespace

ToolSections toolSections(const std::vector<MCPToolInfo>& tools,
                          const std::optional<std::map<std::string, ToolUsage>>& usage,
                          const std::map<std::string, std::set<std::string>>& hidden,
                          const std::map<std::string, std::string>& labels) {
  ToolSections sections;
  for (const auto& tool : tools) {
    std::vector<std::string> hidingIDs;
    for (const auto& [configID, names] : hidden) {
      if (names.contains(tool.name)) {
        hidingIDs.push_back(configID);
      }
    }
    ToolRow row;
    row.tool = tool;
    row.hiddenEverywhere = !hidden.empty() && hidingIDs.size() == hidden.size();
    if (usage) {
      const auto found = usage->find(normalizedName(tool.name));
      row.calls = found == usage->end() ? 0 : found->second.calls;
      row.lastDay = found == usage->end() ? std::nullopt : found->second.lastDay;
    }
    if (row.hiddenEverywhere) {
      sections.hiddenRows.push_back(std::move(row));
      continue;
    }
    for (const auto& configID : hidingIDs) {
      if (const auto label = labels.find(configID); label != labels.end()) {
        row.hiddenIn.push_back(AgentBadge::displayLabel(label->second));
      }
    }
    std::sort(row.hiddenIn.begin(), row.hiddenIn.end());
    row.hiddenIn.erase(std::unique(row.hiddenIn.begin(), row.hiddenIn.end()), row.hiddenIn.end());
    (usage && row.calls == 0 ? sections.unusedRows : sections.usedRows).push_back(std::move(row));
  }
  if (usage) {
    std::stable_sort(
        sections.usedRows.begin(), sections.usedRows.end(),
        [](const ToolRow& a, const ToolRow& b) { return a.calls.value_or(0) > b.calls.value_or(0); });
  }
  return sections;
}

std::string toolsTitle(int64_t count, int64_t hidden) {
  if (hidden > 0 && count >= 1) {
    const int64_t on = count - std::min(hidden, count);
    return "Tools \u00B7 " + Numbers::text(on) + "/" + Numbers::text(count) + " on";
  }
  return "Tools \u00B7 " + Numbers::text(count);
}

std::string unusedTitle(UsageWindow window) {
  switch (window) {
  case UsageWindow::sevenDays:
    return "Not used in 7 days";
  case UsageWindow::thirtyDays:
    return "Not used in 30 days";
  case UsageWindow::off:
  case UsageWindow::allTime:
    break;
  }
  return "Never used";
}

std::optional<std::string> callsWindowTitle(UsageWindow window) {
  switch (window) {
  case UsageWindow::sevenDays:
    return "calls in 7 days";
  case UsageWindow::thirtyDays:
    return "calls in 30 days";
  case UsageWindow::allTime:
    return "calls, all time";
  case UsageWindow::off:
    break;
  }
  return std::nullopt;
}

std::string showMoreHelp(int64_t folded) {
  return "Show " + plural(folded, "more tool");
}

std::optional<std::string> lastUsed(std::optional<int64_t> lastDay, Date now, const icu::TimeZone& zone) {
  if (!lastDay) {
    return std::nullopt;
  }
  int64_t days = 0;
  // Only a day far in the past can overflow here, and such a date cannot be written.
  if (__builtin_sub_overflow(UsageDay::dayIndex(now, zone), *lastDay, &days)) {
    return std::nullopt;
  }
  if (days <= 0) {
    return "today";
  }
  if (days == 1) {
    return "yesterday";
  }
  if (days <= 6) {
    return Numbers::text(days) + " days ago";
  }
  return englishDate(now, days, zone);
}

} // namespace torvik::CardText

/*
 * Builds a row's label, spoken help, tooltip and call line afresh from its numbers on each
 * request. helpParts supplies the phrases for both help and tip; tip then drops the first one when
 * it equals what words returns. The two therefore have to word a plain tool count identically, or
 * the tooltip starts repeating the row.
 */
#include "panel/RowCounts.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <vector>

namespace torvik {

namespace {

std::string plural(int64_t count) {
  return count == 1 ? "" : "s";
}

std::string windowWords(UsageWindow window) {
  switch (window) {
  case UsageWindow::sevenDays:
    return "in 7 days";
  case UsageWindow::thirtyDays:
    return "in 30 days";
  default:
    return "all time";
  }
}

} // namespace

std::optional<std::string> RowCounts::words() const {
  if (tools < 1) {
    return std::nullopt;
  }
  // Keeps off between 0 and tools, so the number shown can't go negative: 3 hidden of 12 reads
  // "9/12 tools", 15 hidden of 12 reads "0/12 tools".
  const int off = hidden < 1 ? 0 : std::min(hidden, tools);
  const std::string number =
      off == 0 ? Numbers::text(tools) : Numbers::text(tools - off) + "/" + Numbers::text(tools);
  const std::string noun = unit == Unit::tools ? "tool" : "server";
  return number + " " + noun + plural(tools);
}

namespace {

std::string joinedParts(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : ", ") + parts[i];
  }
  return text;
}

} // namespace

std::string RowCounts::help() const {
  return joinedParts(helpParts());
}

std::string RowCounts::tip() const {
  std::vector<std::string> parts = helpParts();
  // Without tools words() is none, which equals no string, so a leading call phrase stays. "3
  // servers, all on" stays too, since it differs from "3 servers".
  if (!parts.empty() && words() == parts.front()) {
    parts.erase(parts.begin());
  }
  return joinedParts(parts);
}

std::vector<std::string> RowCounts::helpParts() const {
  std::vector<std::string> parts;
  if (tools >= 1) {
    const int off = std::min(hidden, tools);
    const std::string on = Numbers::text(tools - off) + " of " + Numbers::text(tools);
    if (unit == Unit::servers) {
      parts.push_back(hidden < 1 ? Numbers::text(tools) + " server" + plural(tools) + ", all on"
                                 : on + " servers on, " + Numbers::text(off) + " turned off");
    } else {
      parts.push_back(hidden < 1 ? Numbers::text(tools) + " tool" + plural(tools)
                                 : on + " tools on, " + Numbers::text(off) + " hidden");
    }
  }
  // Tests for a count, not for its value: a counted zero still reads "0 calls".
  if (calls) {
    parts.push_back(Numbers::text(*calls) + " call" + plural(*calls) + " " + windowWords(window));
  }
  if (noCallsReason) {
    parts.push_back(*noCallsReason);
  }
  return parts;
}

std::optional<std::string> RowCounts::callsLine() const {
  if (!calls) {
    return std::nullopt;
  }
  return Numbers::grouped(*calls) + " call" + plural(*calls) + " " + windowWords(window);
}

} // namespace torvik

/*
 * Copies lines out of the callback form of feed and hands over the unfinished tail.
 */
#include "helper/FilterLineSplitter.h"

namespace torvik {

std::vector<std::string> FilterLineSplitter::feed(std::string_view chunk) {
  std::vector<std::string> lines;
  feed(chunk, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

std::optional<std::string> FilterLineSplitter::finish() {
  if (m_pending.empty()) {
    return std::nullopt;
  }
  // The swap empties m_pending, so a second call returns nothing.
  std::string last;
  last.swap(m_pending);
  return last;
}

} // namespace torvik

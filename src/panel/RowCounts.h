#pragma once

#include "model/UsageWindow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The numbers at the end of a server row (its tools) or an agent row (its servers), with the
/// label, help text and call line built from them.
struct RowCounts {
  /// What `tools` counts.
  enum class Unit { tools, servers };

  int tools = 0;                            ///< tools of a server, or servers of an agent
  int hidden = 0;                           ///< hidden tools, or servers turned off
  std::optional<int64_t> calls;             ///< calls in the window; none when not counted
  std::optional<std::string> noCallsReason; ///< why there is no call count, as it stands
  UsageWindow window = UsageWindow::off;    ///< the window the calls were counted in
  Unit unit = Unit::tools;

  /// "12 tools", "9/12 tools", "1 server"; none when nothing is counted.
  std::optional<std::string> words() const;
  /// "9 of 12 tools on, 3 hidden, 40 calls in 7 days, <reason>"; may be empty. What is spoken.
  std::string help() const;
  /// The help without what `words` shows already: a count that reads exactly as the row's
  /// ("12 tools") is left out, so that the tooltip tells only what the row does not; may be empty.
  std::string tip() const;
  /// "12,345 calls all time"; none without a call count.
  std::optional<std::string> callsLine() const;

  bool operator==(const RowCounts&) const = default;

private:
  /// The parts of `help`, in order.
  std::vector<std::string> helpParts() const;
};

} // namespace torvik

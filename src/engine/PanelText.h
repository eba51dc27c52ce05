#pragma once

#include "model/ServerGroup.h"
#include "platform/Date.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The panel's one-line texts about the servers: the status line (also the summary of the
/// status file), the short line of the Servers tab's footer and the line that says when the
/// servers were last checked. English, built from fixed pieces; counts in plain decimal, parts
/// joined with " · ".
namespace torvik::PanelText {

/// "3 servers · 1 broken · 2 slow", "1 server · all fine", "Checking… · 2 servers",
/// "No servers found".
std::string summary(std::span<const ServerGroup> groups, bool firstPass);

/// "Checking 3 of 5" while a check runs; otherwise the server count with what needs the user,
/// what is not checked and what is off.
std::string compactSummary(const std::vector<ServerGroup>& groups, bool checking);

/// "Checked 5 min ago · 2 hidden", "Not checked yet".
std::string footer(const std::optional<Date>& lastChecked, int hiddenCount, Date now);

/// The base followed by the non-zero counts ("3 agents · 1 needs you · 2 off"), or the base with
/// ", all fine".
std::string twoNumbers(std::string_view base, int needs, int notChecked, int off);

/// The count followed by the noun, with an "s" unless the count is exactly 1: "1 server".
std::string counted(int count, std::string_view noun);

/// The parts joined with " · ".
std::string joined(const std::vector<std::string>& parts);

} // namespace torvik::PanelText

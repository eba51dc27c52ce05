#pragma once

#include "status/StatusLoad.h"
#include "status/StatusReport.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

/// Pieces shared by the report texts of torvik-mcp's tools.
namespace torvik::StatusReportText {

/// The start of every tool text that reads the status: for a missing or unreadable status the
/// one line that says so (and `status` is null); for a loaded one the staleness note and an
/// empty line, or nothing.
struct Lead {
  std::vector<std::string> lines;
  const TorvikStatus* status = nullptr;
};
Lead lead(const StatusLoad& load, Date now, const StatusReport::IsRunning& isRunning);

/// The lines joined with line feeds, without a trailing one.
std::string joined(const std::vector<std::string>& lines, std::string_view separator = "\n");

/// Names (or other fields) each on one line (`StatusReport::oneLine`), joined by the separator.
std::string joinedNames(const std::vector<std::string>& names, std::string_view separator);

/// The first server whose name has the same key as `name`; none for an empty key.
const TorvikStatus::Server* findServer(const TorvikStatus& status, std::string_view name);

/// "No server named "<name>" in torvik. Known servers: a, b." ("none yet" without servers): every
/// name in file order, unless the list would take more than `kMaxKnownServersBytes` in a JSON
/// reply; then as many as fit, and "and <n> more".
std::string noServerLine(const TorvikStatus& status, std::string_view name);

/// Half of the 1 MB line of a reply, leaving room for everything else in it.
inline constexpr std::size_t kMaxKnownServersBytes = 512 * 1024;

/// A count in plain decimal digits.
std::string countText(std::size_t count);

/// Canonical equivalence of two texts.
bool sameText(std::string_view a, std::string_view b);

/// The keys of a map, in ascending order by Unicode scalars after canonical composition.
std::vector<std::string> sortedAgents(const std::map<std::string, std::vector<std::string>>& byAgent);

} // namespace torvik::StatusReportText

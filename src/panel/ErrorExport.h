#pragma once

#include "platform/Date.h"
#include "status/TorvikStatus.h"

#include <string>
#include <unicode/timezone.h>

/// The error report: one Markdown text of every server that needs attention, worded to be pasted
/// into a chat with an agent. Its server lines are the problem listing of the status file; it
/// adds only the time it was made.
namespace torvik::ErrorExport {

/// The report of `status` at `now`, its time written in `zone`; masked, and ending in a line feed.
std::string markdown(const TorvikStatus& status, Date now, const icu::TimeZone& zone);

} // namespace torvik::ErrorExport

/*
 * Collects the report as separate lines, joins them, and passes the whole text through masking and
 * then control-character marking. Without problems only the request for help is dropped; the
 * heading, time and listing steps still run.
 */
#include "panel/ErrorExport.h"

#include "masking/SecretMask.h"
#include "masking/VisibleText.h"
#include "platform/LocalTime.h"
#include "status/StatusReport.h"

#include <vector>

namespace torvik::ErrorExport {

std::string markdown(const TorvikStatus& status, Date now, const icu::TimeZone& zone) {
  std::vector<std::string> lines = {"# torvik error report", "",
                                    "Generated: " + LocalTime::format(now, "yyyy-MM-dd HH:mm", zone)};
  // This count only picks singular or plural wording; the listing further down is made separately
  // from the same status.
  const auto problems = StatusReport::problems(status);
  if (!problems.empty()) {
    lines.emplace_back("");
    lines.push_back(std::string("This is an automated health report from torvik, a desktop tray app that "
                                "periodically launches my configured MCP servers to check they start "
                                "correctly. ") +
                    (problems.size() == 1 ? "The server below is failing its startup check \u2014 please "
                                            "help me diagnose and fix it."
                                          : "The servers below are failing their startup checks \u2014 "
                                            "please help me diagnose and fix them."));
  }
  // The empty entry becomes a blank line, which in Markdown ends the paragraph above so that the
  // listing can't run into it.
  lines.emplace_back("");
  for (auto& line : StatusReport::problemLines(status, now)) {
    lines.push_back(std::move(line));
  }
  std::string text;
  for (const auto& line : lines) {
    text += line + "\n";
  }
  // The listing fences what servers and config files wrote; secrets are masked over the whole, and
  // their control characters show as marks.
  return VisibleText::lines(SecretMask::scrub(text));
}

} // namespace torvik::ErrorExport

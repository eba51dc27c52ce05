/*
 * Turns one server's status entry into plain text for the clipboard. detailsText lays out the
 * facts line by line; copyDetailsText fences them, and askAgentPrompt places the same fenced
 * details below a fixed request, followed by the failures from errorLines. Text is gathered as a
 * vector of lines and joined late, so that shown can mask the finished whole in one last step.
 * detailsText, problemClause and errorLines return unmasked text, so a new caller that copies
 * their result has to pass it through shown itself.
 */
#include "panel/ServerReport.h"

#include "masking/SecretMask.h"
#include "masking/VisibleText.h"
#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "model/NormalizedName.h"
#include "model/RelativeAge.h"
#include "model/UntrustedText.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "status/StatusReport.h"
#include "status/StatusReportText.h"

#include <algorithm>

namespace torvik::ServerReport {

namespace {

using StatusReport::oneLine;

// The whole text masked, and what others wrote in it shown, never acting.
std::string shown(const std::string& text) {
  return VisibleText::lines(SecretMask::scrub(text));
}

bool present(const std::optional<std::string>& text) {
  return text && !text->empty();
}

// Searching backwards from position 0 can match only at the very start, so the rest of a long text
// is never scanned.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Words a declaration's state for its line in the details. "degraded" covers several cases that
// only the opening of the failure text tells apart, so these prefixes have to match the wording of
// whoever writes the failure; a missing or unrecognized failure reads "slow". A state not listed
// here is passed on as it stands, but on one line.
std::string stateWord(const TorvikStatus::Source& source) {
  const std::string& state = source.state;
  if (state == "healthy") {
    return "fine";
  }
  if (state == "degraded") {
    const std::string failure = source.failure.value_or("");
    if (startsWith(failure, "Needs authentication")) {
      return "needs sign-in";
    }
    if (startsWith(failure, "Not checked: no command or url in the config")) {
      return "bad config";
    }
    return startsWith(failure, "Uses ${") ? "not checked" : "slow";
  }
  if (state == "unknown") {
    return "not checked yet";
  }
  if (state == "selfManaged") {
    return "managed by its app";
  }
  return oneLine(state);
}

// Puts breaks only between lines: an empty element becomes a blank line, and the result has no
// trailing break.
std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += (i == 0 ? "" : "\n") + lines[i];
  }
  return text;
}

// The two vectors must be distinct, since inserting a vector's own range into itself is undefined.
void append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

} // namespace

std::vector<std::string> torvikAgents(const std::vector<ServerSnapshot>& servers) {
  std::vector<std::string> agents;
  for (const auto& snapshot : servers) {
    const std::string key = normalizedName(snapshot.config.name);
    // Only the last path component counts, so "/opt/bin/torvik-mcp" matches under whatever name
    // the server was given. A server without a command can still match by its name.
    const std::string program = Text::lastPathComponent(snapshot.config.command.value_or(""));
    if (key != "torvik" && key != "quabel" && program != "torvik-mcp" && program != "quabel-mcp") {
      continue;
    }
    const std::string label = AgentBadge::displayLabel(snapshot.config.source.label);
    // Compares display labels, so an agent with several matching declarations is listed once; the
    // linear search keeps the order in which they were found.
    if (std::find(agents.begin(), agents.end(), label) == agents.end()) {
      agents.push_back(label);
    }
  }
  return agents;
}

std::string checkedText(Date checked, Date now, const icu::TimeZone& zone) {
  return LocalTime::format(checked, "yyyy-MM-dd HH:mm", zone) + " (" + RelativeAge::text(checked, now) + ")";
}

std::string detailsText(const TorvikStatus::Server& server, Date now, const icu::TimeZone& zone) {
  // The prompt tells the agent to take the name from the "MCP server:" line, so this label and the
  // prompt's wording have to change together.
  std::vector<std::string> lines{"MCP server: " + oneLine(server.name), "Status: " + oneLine(server.status)};
  if (present(server.differs)) {
    lines.push_back("Set up differently: " + oneLine(*server.differs));
  }
  if (present(server.differsOnPurpose)) {
    lines.push_back("Set up differently, marked as intended: " + oneLine(*server.differsOnPurpose));
  }
  if (!server.transports.empty()) {
    lines.push_back("Transport: " + StatusReportText::joinedNames(server.transports, " / "));
  }
  lines.push_back("Tools: " + std::to_string(server.toolCount));
  lines.push_back("Last checked: " + (server.lastChecked ? checkedText(*server.lastChecked, now, zone)
                                                         : std::string("not yet")));
  lines.push_back("");
  lines.push_back("Used by (" + std::to_string(server.sources.size()) + " declaration" +
                  (server.sources.size() == 1 ? "" : "s") + "):");
  for (const auto& source : server.sources) {
    // Agent, transport and state each arrive as a single line, so a line break in a config value
    // can't start a forged list entry.
    lines.push_back("- " + oneLine(source.agent) + " (" + oneLine(source.transport) + ", " +
                    stateWord(source) + (source.differs ? ", set up differently" : "") + ")");
    if (!source.configPath.empty()) {
      lines.push_back("  config: " + oneLine(source.configPath));
    }
    if (!source.target.empty()) {
      lines.push_back("  runs: " + oneLine(source.target));
    }
    if (!source.envNames.empty()) {
      lines.push_back("  env: " + StatusReportText::joinedNames(source.envNames, ", ") +
                      " (values not shown)");
    }
    if (!source.headerNames.empty()) {
      lines.push_back("  headers: " + StatusReportText::joinedNames(source.headerNames, ", ") +
                      " (values not shown)");
    }
  }
  return joinedLines(lines);
}

std::string copyDetailsText(const TorvikStatus::Server& server, Date now, const icu::TimeZone& zone) {
  // Fencing comes first and masking last, so the masking covers everything that is copied, the
  // fence's label included.
  return shown(joinedLines(
      UntrustedText::fenced(detailsText(server, now, zone), "", UntrustedText::kConfigDataLabel)));
}

// Gives the predicate of a sentence whose subject the caller supplies. With includeReason, status
// "slow" and reason "no reply in 9 s" give "is slow to answer (no reply in 9 s)".
std::string problemClause(const TorvikStatus::Server& server, bool includeReason) {
  const std::string reason =
      includeReason && present(server.reason) ? " (" + oneLine(*server.reason) + ")" : std::string();
  const std::string& status = server.status;
  if (status == "broken") {
    return "is broken" + reason;
  }
  if (status == "slow") {
    return "is slow to answer" + reason;
  }
  if (status == "needs sign-in") {
    return "needs sign-in" + reason;
  }
  if (status == "not checked") {
    return "was not checked" + reason;
  }
  // The clause already names the cause, so the reason isn't added.
  if (status == "bad config") {
    return "has a config entry with no command or url";
  }
  if (status == "set up differently") {
    // What differs is read from config files, so it is said only where the reason is: the prompt
    // leaves both to its fenced details.
    return "is set up differently across my agents" +
           (includeReason && present(server.differs) ? ": " + oneLine(*server.differs) : "");
  }
  return "needs a look (status: " + oneLine(status) + ")";
}

// Declarations without a failure text, or with an empty one, add nothing. The result is empty when
// none failed, which is how the prompt knows to leave out its error section.
std::vector<std::string> errorLines(const TorvikStatus::Server& server) {
  std::vector<std::string> lines;
  for (const auto& source : server.sources) {
    if (!present(source.failure)) {
      continue;
    }
    lines.push_back("- " + oneLine(source.agent) + ":");
    append(lines, StatusReport::untrustedBlock(*source.failure, "  "));
    if (!source.target.empty()) {
      lines.push_back("  runs: " + oneLine(source.target));
    }
  }
  return lines;
}

std::string askAgentPrompt(const TorvikStatus::Server& server,
                           const std::vector<std::string>& torvikAgents,
                           Date now,
                           const icu::TimeZone& zone) {
  // The reason is left out of the sentence here and follows further down as an untrusted block,
  // apart from the user's own words.
  std::string clause = problemClause(server, false);
  // The empty check has to come first, because back() on an empty string is undefined.
  if (clause.empty() || clause.back() != '.') {
    clause += ".";
  }
  // The name stands only inside the fence of the details: whoever wrote it must not speak as the
  // user through it.
  std::vector<std::string> lines{
      "Please help me understand a problem with one of my MCP servers. Investigate and advise only: don't "
      "change any file, config or setting, and don't install, remove or restart anything.",
      "",
      "torvik, a desktop tray app on my computer that checks my MCP servers, reports that the MCP server in "
      "\"Server details\" below " +
          clause,
      "",
      "Please tell me:",
      "1. What the problem is, in plain words.",
      "2. The likely causes, most likely first, and what you checked to tell them apart.",
      "3. My options to fix it, each with its trade-offs.",
      "4. Which option you recommend, and why.",
      "Then ask me before you change anything.",
      "",
      "You may look without changing anything: read the config files listed below, and run the server's "
      "command by hand to see its output. Secrets below are masked as \u2022\u2022\u2022\u2022; don't print "
      "real keys or tokens back to me.",
  };
  if (present(server.reason)) {
    lines.push_back("");
    lines.push_back("Reason");
    append(lines, StatusReport::untrustedBlock(*server.reason, ""));
  }
  // The hint about torvik's own tools appears only when some agent has them set up; otherwise it
  // would point to tools that no listed agent has.
  if (!torvikAgents.empty()) {
    std::vector<std::string> agents;
    for (const auto& agent : torvikAgents) {
      agents.push_back(oneLine(agent));
    }
    lines.push_back("");
    lines.push_back("torvik has its own read-only MCP server, \"torvik\" (set up in " +
                    CardText::list(agents) +
                    "). If its tools are available to you, call torvik_server with the name on the \"MCP "
                    "server:\" line below for the latest details.");
  }
  lines.push_back("");
  lines.push_back("Server details");
  append(lines, UntrustedText::fenced(detailsText(server, now, zone), "", UntrustedText::kConfigDataLabel));
  const auto errors = errorLines(server);
  if (!errors.empty()) {
    // Counts declarations, because errors holds lines and one failure yields several: its agent
    // heading, its text and perhaps a "runs:" line. The test is the one errorLines uses, so the
    // count is at least 1 here.
    const auto failing =
        std::count_if(server.sources.begin(), server.sources.end(),
                      [](const TorvikStatus::Source& source) { return present(source.failure); });
    lines.push_back("");
    lines.push_back(failing == 1 ? "Error" : "Errors");
    // The failure texts are already marked as untrusted inside errors; this outer fence also takes
    // in the agent names and "runs:" targets around them, which come from config data.
    append(lines, UntrustedText::fenced(joinedLines(errors), "", UntrustedText::kConfigDataLabel));
  }
  // Masking waits until every section is in place, so a section added above this line is covered
  // without a call of its own.
  return shown(joinedLines(lines));
}

} // namespace torvik::ServerReport

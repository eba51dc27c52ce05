/*
 * Builds the plain text report for one server of a loaded status. `serverText` starts from the
 * shared lead, looks the server up by name and adds either the lines of `serverLines` or the line
 * saying that no such server is known. `serverLines` writes its parts in a fixed order and, for a
 * full report, ends with the tool list and the call counts from `toolCallLines`. Short fields such
 * as names are flattened with `oneLine`, while free text such as reasons and errors is fenced by
 * `untrustedBlock`. No state is shared: each function returns its own lines and the caller appends
 * them.
 */
#include "model/RelativeAge.h"
#include "model/UntrustedText.h"
#include "platform/Numbers.h"
#include "status/StatusReport.h"
#include "status/StatusReportText.h"

#include <algorithm>

namespace torvik::StatusReport {

namespace {

// The limit holds per list, not per report: a full report can show 40 reported tools, 40 called
// ones and 40 uncalled ones.
constexpr std::size_t kMaxListed = 40;

// `more` is taken by value so that the strings of a temporary, which is what the callers here
// pass, are moved and not copied.
void append(std::vector<std::string>& lines, std::vector<std::string> more) {
  for (auto& line : more) {
    lines.push_back(std::move(line));
  }
}

// A full report lists every source; a short one keeps only sources that failed or differ from the
// others, and leaves out the names of variables and headers.
void appendSources(std::vector<std::string>& lines,
                   const TorvikStatus::Server& server,
                   bool full,
                   const std::string& indent) {
  bool started = false;
  for (const auto& source : server.sources) {
    if (!full && !source.failure && !source.differs) {
      continue;
    }
    // The heading waits for the first source that is kept, so a short report in which all sources
    // agree and work has no "Details:" with nothing under it.
    if (!started) {
      lines.push_back(indent + (full ? "Declarations:" : "Details:"));
      started = true;
    }
    lines.push_back(indent + "- " + oneLine(source.agent) + " (" + oneLine(source.transport) + ", " +
                    oneLine(source.state) + ")" + (source.differs ? ", the odd one out" : ""));
    lines.push_back(indent + "  config: " + oneLine(source.configPath));
    if (!source.target.empty()) {
      lines.push_back(indent + "  runs: " + oneLine(source.target));
    }
    if (source.failure) {
      lines.push_back(indent + "  error:");
      // The block gets the same indent as its "error:" label, two spaces deeper than the source's
      // own line.
      append(lines, untrustedBlock(*source.failure, indent + "  "));
    }
    // Only the names of variables and headers are shown, never their values.
    if (full && !source.envNames.empty()) {
      lines.push_back(indent + "  env: " + StatusReportText::joinedNames(source.envNames, ", ") +
                      " (values not shown)");
    }
    if (full && !source.headerNames.empty()) {
      lines.push_back(indent + "  headers: " + StatusReportText::joinedNames(source.headerNames, ", ") +
                      " (values not shown)");
    }
  }
}

} // namespace

// Every block of server text in this file goes through here, so all of them carry the same label.
std::vector<std::string> untrustedBlock(std::string_view text, std::string_view indent) {
  return UntrustedText::fenced(text, indent, UntrustedText::kServerOutputLabel);
}

// Cleans each name by itself before joining, so a line break inside a name cannot split the list.
// With 43 names the first 40 are written and the text ends in ", and 3 more". No names give an
// empty text, which is why both callers test for an empty list first.
std::string toolNames(const std::vector<std::string>& names) {
  std::string line;
  for (std::size_t i = 0; i < names.size() && i < kMaxListed; ++i) {
    if (i > 0) {
      line += ", ";
    }
    line += oneLine(names[i]);
  }
  if (names.size() > kMaxListed) {
    line += ", and " + StatusReportText::countText(names.size() - kMaxListed) + " more";
  }
  return line;
}

// Splits the entries into called and uncalled ones, keeping their order. Nothing is sorted here,
// so the words "most used first" depend on `calls` arriving in that order.
std::vector<std::string> toolCallLines(const std::optional<std::vector<TorvikStatus::ToolCalls>>& calls,
                                       const std::optional<std::string>& window) {
  // Only an unset list or window means "not counted". A list that is set but empty goes on and is
  // reported as "none".
  if (!calls || !window) {
    return {"Tool calls: not counted (Usage counts are off in torvik's Settings)."};
  }
  // The window is a phrase to be put into a sentence: "all time" becomes "ever" and "Never used",
  // while "30 days" becomes "in the last 30 days" and "Not used in the last 30 days".
  const bool allTime = *window == "all time";
  const std::string windowWords = allTime ? std::string("ever") : "in the last " + *window;

  // Both lists point into `*calls`, which must not change while they are in use.
  std::vector<const TorvikStatus::ToolCalls*> called;
  std::vector<const TorvikStatus::ToolCalls*> uncalled;
  for (const auto& entry : *calls) {
    if (entry.calls > 0) {
      called.push_back(&entry);
    } else if (entry.calls == 0) {
      uncalled.push_back(&entry);
    }
  }

  std::vector<std::string> lines;
  if (called.empty()) {
    lines.push_back("Tool calls " + windowWords + ": none (from the user's agents torvik reads usage from).");
  } else {
    lines.push_back("Tool calls " + windowWords +
                    ", most used first (from the user's agents torvik reads usage from):");
    std::vector<std::string> body;
    for (std::size_t i = 0; i < called.size() && i < kMaxListed; ++i) {
      const auto& entry = *called[i];
      body.push_back(oneLine(entry.name) + ": " + Numbers::text(entry.calls) +
                     (entry.calls == 1 ? " call" : " calls") +
                     (entry.lastUsed ? ", last used " + *entry.lastUsed : std::string()));
    }
    if (called.size() > kMaxListed) {
      body.push_back("and " + StatusReportText::countText(called.size() - kMaxListed) + " more");
    }
    // The entries are joined into one text first because `untrustedBlock` fences a single text;
    // this way they share one fence, with the "and <n> more" line inside it.
    append(lines, untrustedBlock(StatusReportText::joined(body), ""));
  }
  // The heading counts every uncalled tool, even when the names below are cut: 50 uncalled of 60
  // gives "50 of 60 tools:", then 40 names and ", and 10 more".
  if (!uncalled.empty()) {
    lines.push_back((allTime ? std::string("Never used") : "Not used " + windowWords) + ": " +
                    StatusReportText::countText(uncalled.size()) + " of " +
                    StatusReportText::countText(calls->size()) + " tools:");
    std::vector<std::string> names;
    for (const auto* entry : uncalled) {
      // A tool without calls in the window can still have an earlier last use. It is attached
      // before `toolNames` runs, so name and suffix are flattened and counted as one item.
      names.push_back(entry->name +
                      (entry->lastUsed ? " (last used " + *entry->lastUsed + ")" : std::string()));
    }
    append(lines, untrustedBlock(toolNames(names), ""));
  }
  return lines;
}

// With a `number` the server is an item of a numbered list: 4 gives "4. " before the name and
// three spaces before the lines under it. Without one, both are empty and the lines start at the
// margin.
std::vector<std::string> serverLines(const TorvikStatus::Server& server,
                                     std::optional<int64_t> number,
                                     bool full,
                                     Date now,
                                     const std::optional<std::string>& usageWindow) {
  const std::string prefix = number ? Numbers::text(*number) + ". " : std::string();
  const std::string indent = number ? std::string("   ") : std::string();
  // A text that is set but empty counts as absent, so no label is left standing without words
  // after it.
  const auto presentText = [](const std::optional<std::string>& text) { return text && !text->empty(); };

  std::vector<std::string> lines;
  lines.push_back(prefix + oneLine(server.name) + " \u2014 " + oneLine(server.status));
  if (presentText(server.reason)) {
    lines.push_back(indent + "Reason:");
    append(lines, untrustedBlock(*server.reason, indent));
  }
  if (presentText(server.nextStep)) {
    lines.push_back(indent + "Next step: " + oneLine(*server.nextStep));
  }
  if (presentText(server.note)) {
    lines.push_back(indent + "Note: " + oneLine(*server.note));
  }
  if (server.needsApp) {
    const std::string app = oneLine(*server.needsApp);
    lines.push_back(indent + "Not broken: it belongs to the " + app +
                    " app, which is closed. Ask the user to open " + app + "; torvik checks it again once " +
                    app + " runs.");
  }
  if (presentText(server.differs)) {
    lines.push_back(indent + "Set up differently: " + oneLine(*server.differs));
  }
  if (presentText(server.differsOnPurpose)) {
    lines.push_back(indent + "Set up differently, marked as intended: " + oneLine(*server.differsOnPurpose));
  }
  lines.push_back(indent + "Transport: " + StatusReportText::joinedNames(server.transports, " / "));
  lines.push_back(indent + "Used by: " + StatusReportText::joinedNames(server.agents, ", "));
  if (server.offIn && !server.offIn->empty()) {
    lines.push_back(indent + "Turned off in: " + StatusReportText::joinedNames(*server.offIn, ", ") +
                    " (the user's choice, not a problem)");
  }
  if (server.hiddenTools) {
    // `sortedAgents` returns the keys of this same map, so the `at` below always finds its entry.
    for (const auto& agent : StatusReportText::sortedAgents(*server.hiddenTools)) {
      lines.push_back(indent + "Tools hidden in " + oneLine(agent) + ": " +
                      StatusReportText::joinedNames(server.hiddenTools->at(agent), ", ") +
                      " (the user's choice)");
    }
  }
  if (!server.configPaths.empty()) {
    lines.push_back(indent + "Config files:");
    for (const auto& path : server.configPaths) {
      lines.push_back(indent + "- " + oneLine(path));
    }
  }
  if (server.lastChecked) {
    // The age is measured against the caller's `now`, the same moment `serverText` gives to the
    // lead, so one report does not mix two clocks.
    lines.push_back(indent + "Last checked: " + RelativeAge::text(*server.lastChecked, now));
  }
  if (server.hidden) {
    lines.push_back(indent + "Hidden in torvik");
  }
  appendSources(lines, server, full, indent);
  // These lines carry no indent, which fits a full report without a number, as `serverText` asks
  // for. The number in brackets is `toolCount`, a field of its own and not the size of `tools`, so
  // it can be above zero while the list is empty.
  if (full) {
    if (server.tools.empty()) {
      lines.push_back("Tools (" + Numbers::text(server.toolCount) + "): none reported");
    } else {
      lines.push_back("Tools (" + Numbers::text(server.toolCount) + "):");
      append(lines, untrustedBlock(toolNames(server.tools), ""));
      append(lines, toolCallLines(server.toolCalls, usageWindow));
    }
  }
  return lines;
}

std::string serverText(const StatusLoad& load, std::string_view name, Date now, const IsRunning& isRunning) {
  auto lead = StatusReportText::lead(load, now, isRunning);
  // Without a status the lead already holds the line that says why, and that line is the whole
  // answer.
  if (lead.status != nullptr) {
    const TorvikStatus& status = *lead.status;
    if (const auto* server = StatusReportText::findServer(status, name)) {
      append(lead.lines, serverLines(*server, std::nullopt, true, now, status.usageWindow));
    } else {
      lead.lines.push_back(StatusReportText::noServerLine(status, name));
    }
  }
  return StatusReportText::joined(lead.lines);
}

} // namespace torvik::StatusReport

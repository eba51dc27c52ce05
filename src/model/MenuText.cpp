/*
 * Composes the texts behind menu items from groups and agent sections. The longest,
 * agentProblems(), writes a fixed preamble, collects the failing servers' details in a separate
 * body, and fences that body before joining the two. Functions returning an optional give nothing
 * when the menu item has nothing to offer.
 */
#include "model/MenuText.h"

#include "masking/VisibleText.h"
#include "model/AgentBadge.h"
#include "model/UntrustedText.h"

namespace torvik::MenuText {

namespace {

// The space and bracket keep apart agents whose names begin alike: for "abc", the labels "abc" and
// "abc (work)" match, but "abcd" does not.
bool isAgentsIssue(const ServerIssue& issue, std::string_view agent) {
  return issue.label == agent || issue.label.starts_with(std::string(agent) + " (");
}

} // namespace

std::string_view title(IntendedItem item) {
  return item == IntendedItem::mark ? "Mark as Intended" : "Unmark as Intended";
}

std::optional<IntendedItem> intendedItem(const ServerGroup& group) {
  // Open differences win over acknowledged ones, so a group with both offers to mark.
  if (!group.differs.empty()) {
    return IntendedItem::mark;
  }
  if (!group.acknowledgedDiffers.empty()) {
    return IntendedItem::unmark;
  }
  return std::nullopt;
}

std::optional<std::string> agentProblems(const AgentSection& section,
                                         const std::map<std::string, ServerGroup>& groups) {
  const auto failing = section.problems();
  if (failing.empty()) {
    return std::nullopt;
  }
  std::string text = "This is an automated health report from torvik, a desktop tray app that periodically "
                     "launches my configured MCP servers to check they start correctly. ";
  text +=
      failing.size() == 1
          ? "The server below is failing its startup check \u2014 please help me diagnose and fix it."
          : "The servers below are failing their startup checks \u2014 please help me diagnose and fix them.";
  // Everything below the preamble comes from config files and server output: each field stays on
  // its line and the whole sits in a fence, as in the report of one server.
  std::string body = "Agent: " + VisibleText::line(AgentBadge::displayLabel(section.agent));
  if (!section.paths.empty()) {
    body += section.paths.size() == 1 ? "\nConfig: " : "\nConfigs: ";
    for (std::size_t i = 0; i < section.paths.size(); ++i) {
      body += (i == 0 ? "" : ", ") + VisibleText::line(section.paths[i]);
    }
  }
  for (const auto& server : failing) {
    body += "\n\nMCP server: " + VisibleText::line(server.name) +
            "\nStatus: " + std::string(rawValue(server.state));
    // Tracks whether this agent has an issue of its own here. The group may be missing from the
    // map, or its issues may all belong to other agents.
    bool matched = false;
    if (const auto group = groups.find(server.name); group != groups.end()) {
      for (const auto& issue : group->second.issues) {
        // A group gathers declarations from several agents, and this report speaks for one of them
        // only.
        if (!isAgentsIssue(issue, section.agent)) {
          continue;
        }
        matched = true;
        body += "\n- " + VisibleText::line(issue.label) + ": " + issue.reason;
        if (!issue.command.empty()) {
          body += "\n  command: " + VisibleText::line(issue.command);
        }
      }
    }
    if (!matched) {
      // Gives each failing server at least one bullet: its note, or the state's case name when
      // there is no note.
      body += "\n- " + VisibleText::line(server.note.value_or(std::string(rawValue(server.state))));
    }
  }
  // Together with the line break put before each fenced line, this leaves one blank line between
  // the preamble and the fence.
  text += "\n";
  for (const auto& line : UntrustedText::fenced(body, "", UntrustedText::kConfigDataLabel)) {
    text += "\n" + line;
  }
  return VisibleText::lines(text);
}

std::string openConfigDetails(std::string_view path, const std::optional<std::string>& appName) {
  std::string text = std::string(path) + "\n\n";
  if (appName) {
    text += "It opens in " + *appName + ".";
    // The name must match exactly; other editors get the general warning alone.
    if (*appName == "TextEdit") {
      text += " TextEdit can turn straight quotes into curly ones, which breaks the file.";
    }
  } else {
    text += "It opens in its default app.";
  }
  return text +
         " One accidental change can stop an agent from loading its servers, so edit it only if you know "
         "what you're changing. torvik itself only reads it.";
}

std::optional<std::string> copyError(const ServerGroup& group) {
  // Tested before the state, so such a group offers no report even when it is degraded or broken.
  if (group.needsVariable() || group.signedInByAgent()) {
    return std::nullopt;
  }
  // Only these two states count as failing here; paused, off or unchecked groups give nothing.
  if (group.state != HealthState::degraded && group.state != HealthState::broken) {
    return std::nullopt;
  }
  return group.copyText();
}

} // namespace torvik::MenuText

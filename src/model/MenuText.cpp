#include "model/MenuText.h"

#include "model/AgentBadge.h"

namespace torvik::MenuText {

namespace {

bool isAgentsIssue(const ServerIssue& issue, std::string_view agent) {
  return issue.label == agent || issue.label.starts_with(std::string(agent) + " (");
}

} // namespace

std::string_view title(IntendedItem item) {
  return item == IntendedItem::mark ? "Mark as Intended" : "Unmark as Intended";
}

std::optional<IntendedItem> intendedItem(const ServerGroup& group) {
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
  text += "\n\nAgent: " + AgentBadge::displayLabel(section.agent);
  if (!section.paths.empty()) {
    text += section.paths.size() == 1 ? "\nConfig: " : "\nConfigs: ";
    for (std::size_t i = 0; i < section.paths.size(); ++i) {
      text += (i == 0 ? "" : ", ") + section.paths[i];
    }
  }
  for (const auto& server : failing) {
    text += "\n\nMCP server: " + server.name + "\nStatus: " + std::string(rawValue(server.state));
    bool matched = false;
    if (const auto group = groups.find(server.name); group != groups.end()) {
      for (const auto& issue : group->second.issues) {
        if (!isAgentsIssue(issue, section.agent)) {
          continue;
        }
        matched = true;
        text += "\n- " + issue.label + ": " + issue.reason;
        if (!issue.command.empty()) {
          text += "\n  command: " + issue.command;
        }
      }
    }
    if (!matched) {
      text += "\n- " + server.note.value_or(std::string(rawValue(server.state)));
    }
  }
  return text;
}

std::string openConfigDetails(std::string_view path, const std::optional<std::string>& appName) {
  std::string text = std::string(path) + "\n\n";
  if (appName) {
    text += "It opens in " + *appName + ".";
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
  if (group.needsVariable() || group.signedInByAgent()) {
    return std::nullopt;
  }
  if (group.state != HealthState::degraded && group.state != HealthState::broken) {
    return std::nullopt;
  }
  return group.copyText();
}

} // namespace torvik::MenuText

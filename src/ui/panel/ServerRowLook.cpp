/*
 * Maps a group's state to the badge, palette roles and texts of its row, through functions that
 * keep no state. The quiet test comes before the state in badge and noteRole, but isTrouble asks
 * it only for a degraded group: a broken quiet group has the "needsApp" badge and still counts as
 * trouble.
 */
#include "ui/panel/ServerRowLook.h"

#include "model/AgentBadge.h"

namespace torvik::ServerRowLook {

namespace {

bool isQuiet(const ServerGroup& group) {
  return group.needsVariable() || group.signedInByAgent();
}

} // namespace

std::optional<std::string> badge(const ServerGroup& group) {
  if (isQuiet(group)) {
    return std::string(rawValue(HealthState::needsApp));
  }
  if (group.state == HealthState::healthy) {
    return std::nullopt;
  }
  return std::string(rawValue(group.state));
}

bool isTrouble(const ServerGroup& group) {
  switch (group.state) {
  case HealthState::broken:
    return true;
  case HealthState::degraded:
    return !isQuiet(group);
  case HealthState::healthy:
    return group.attentionWhileHealthy();
  default:
    return false;
  }
}

std::string_view noteRole(const ServerGroup& group) {
  if (isQuiet(group)) {
    return "textSecondary";
  }
  // A healthy server's note warns only when something still wants the user's eye.
  if (group.state == HealthState::healthy && !group.attentionWhileHealthy()) {
    return "textTertiary";
  }
  return agentNoteRole(group.state);
}

std::string_view agentNoteRole(HealthState state) {
  switch (state) {
  // noteRole passes a healthy state on only when the group wants attention, hence the warning
  // colour. A direct call gets it for every healthy server.
  case HealthState::healthy:
  case HealthState::degraded:
    return "warnText";
  case HealthState::broken:
    return "badText";
  case HealthState::needsApp:
    return "textSecondary";
  default:
    return "textTertiary";
  }
}

bool noTools(const ServerGroup& group) {
  return group.state == HealthState::broken && group.tools.empty();
}

std::optional<std::string> usedBy(const ServerGroup& group) {
  const auto agents = group.agents();
  if (agents.empty()) {
    return std::nullopt;
  }
  std::string text = "Used by ";
  for (std::size_t i = 0; i < agents.size(); ++i) {
    // The comma goes before each agent but the first, so none trails.
    text += (i > 0 ? ", " : "") + AgentBadge::displayLabel(agents[i]);
  }
  return text;
}

std::string countsHelp(bool noTools, std::string_view help, const std::optional<std::string>& extra) {
  std::string text(noTools ? std::string_view("No tools: it never answered") : help);
  if (extra && !extra->empty()) {
    // The line break needs text before it: an empty help with the extra "Used by A" gives just
    // that one line.
    text += (text.empty() ? "" : "\n") + *extra;
  }
  return text;
}

std::string trimSpaces(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  // Emptiness is tested first because front() on an empty view is undefined. Text of blanks alone
  // is used up here, and the second loop then does nothing.
  while (!text.empty() && isSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isSpace(text.back())) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

} // namespace torvik::ServerRowLook

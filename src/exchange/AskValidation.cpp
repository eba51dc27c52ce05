#include "exchange/AskValidation.h"

#include "model/NormalizedName.h"
#include "model/UntrustedText.h"

#include <algorithm>

namespace torvik::AskValidation {

namespace {

// True when the text holds a control character or a line or paragraph separator: exactly the
// characters the one-line form replaces.
bool holdsBreaks(const std::string& text) {
  return UntrustedText::oneLine(text) != text;
}

} // namespace

Result check(const AgentAsk& ask,
             const std::vector<ServerGroup>& groups,
             const StatusSnapshot::HiddenByConfig& hidden) {
  const bool broken = holdsBreaks(ask.id) || holdsBreaks(ask.server) || holdsBreaks(ask.agent) ||
                      holdsBreaks(ask.reason) || (ask.tool && holdsBreaks(*ask.tool));
  if (broken) {
    return Invalid{"The request holds control characters or line breaks, so torvik did not act on it."};
  }
  const std::string key = normalizedName(ask.server);
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&key](const ServerGroup& g) { return normalizedName(g.name) == key; });
  if (group == groups.end()) {
    return Invalid{"torvik no longer finds a server named " + ask.server + "."};
  }
  if (AgentAsk::needsTool(ask.action) && !ask.tool) {
    return Invalid{"The request names no tool."};
  }
  if (ask.action == AgentAsk::Action::hideTool) {
    const bool listed = std::any_of(group->tools.begin(), group->tools.end(),
                                    [&ask](const MCPToolInfo& tool) { return tool.name == *ask.tool; });
    if (!listed) {
      return Invalid{group->name + " has no tool named " + *ask.tool + "."};
    }
  }
  if (ask.action == AgentAsk::Action::showTool) {
    const bool hiddenNow =
        std::any_of(group->sources.begin(), group->sources.end(), [&](const GroupSource& source) {
          const auto found = hidden.find(source.configID);
          return found != hidden.end() && found->second.count(*ask.tool) > 0;
        });
    if (!hiddenNow) {
      return Invalid{*ask.tool + " is not hidden in " + group->name + "."};
    }
  }
  return Valid{group->name};
}

} // namespace torvik::AskValidation

#include "exchange/AskValidation.h"

#include "masking/VisibleText.h"
#include "model/NormalizedName.h"

#include <algorithm>

namespace torvik::AskValidation {

namespace {

// True when the text holds a control character or a line or paragraph separator: exactly the
// characters every output shows as marks.
bool holdsBreaks(const std::string& text) {
  return VisibleText::holdsControl(text);
}

} // namespace

Result check(const AgentAsk& ask, const std::vector<ServerGroup>& groups) {
  const bool broken = holdsBreaks(ask.id) || holdsBreaks(ask.server) || holdsBreaks(ask.agent) ||
                      holdsBreaks(ask.reason) || (ask.tool && holdsBreaks(*ask.tool));
  if (broken) {
    return Invalid{"The request holds control characters or line breaks, so torvik did not act on it."};
  }
  if (AgentAsk::needsTool(ask.action) && (!ask.tool || ask.tool->empty())) {
    return Invalid{"The request names no tool, so torvik did not act on it."};
  }
  const std::string key = normalizedName(ask.server);
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&key](const ServerGroup& g) { return normalizedName(g.name) == key; });
  return Valid{group == groups.end() ? ask.server : group->name};
}

} // namespace torvik::AskValidation

/*
 * Fixed connector data for demo mode, put through `ClaudeConnectors::merged` on the first call;
 * later calls return a reference to that same list, which lives until exit.
 */
#include "probe/DemoConnectors.h"

#include "probe/ClaudeConnectors.h"

namespace torvik::DemoData {

const std::vector<ClaudeConnector>& connectors() {
  static const std::vector<ClaudeConnector> list = ClaudeConnectors::merged(
      {
          {"Gmail", "gmail.mcp.claude.com", ClaudeConnector::State::connected, {}},
          {"Canva", "mcp.canva.com", ClaudeConnector::State::connected, {}},
          {"Linear", "mcp.linear.app", ClaudeConnector::State::failing, {}},
      },
      {{"canva", {"shop"}}});
  return list;
}

} // namespace torvik::DemoData

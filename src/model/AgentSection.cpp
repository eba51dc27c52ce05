#include "model/AgentSection.h"

namespace torvik {

std::vector<AgentServer> AgentSection::problems() const {
  std::vector<AgentServer> ranked;
  for (const auto& server : servers) {
    if (server.rank) {
      ranked.push_back(server);
    }
  }
  return ranked;
}

} // namespace torvik

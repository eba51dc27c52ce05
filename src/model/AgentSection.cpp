/*
 * Answers the section's counting and filtering questions by walking `servers` afresh on each call.
 * Nothing is cached, so results follow each change to that list, and `listed` plays no part.
 */
#include "model/AgentSection.h"

#include <algorithm>

namespace torvik {

std::vector<AgentServer> AgentSection::problems() const {
  std::vector<AgentServer> ranked;
  for (const auto& server : servers) {
    // Tests that a rank is present, not its value: rank 0 (broken) must pass too.
    if (server.rank) {
      ranked.push_back(server);
    }
  }
  return ranked;
}

namespace {

template <class Test> int countOf(const std::vector<AgentServer>& servers, Test test) {
  return static_cast<int>(std::count_if(servers.begin(), servers.end(), test));
}

int countInState(const std::vector<AgentServer>& servers, HealthState state) {
  return countOf(servers, [state](const AgentServer& server) { return server.state == state; });
}

} // namespace

int AgentSection::brokenCount() const {
  return countInState(servers, HealthState::broken);
}

int AgentSection::checkingCount() const {
  return countInState(servers, HealthState::unknown);
}

int AgentSection::pausedCount() const {
  return countInState(servers, HealthState::paused);
}

int AgentSection::waitingCount() const {
  // A needsApp state counts whatever the rank; a needsApp mark on another state counts only
  // without one, so a marked server of rank 1 adds nothing.
  return countOf(servers, [](const AgentServer& server) {
    return server.state == HealthState::needsApp || (server.mark == HealthState::needsApp && !server.rank);
  });
}

int AgentSection::offCount() const {
  return countInState(servers, HealthState::off);
}

} // namespace torvik

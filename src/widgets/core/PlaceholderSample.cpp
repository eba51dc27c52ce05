/*
 * Builds one snapshot with fixed contents and hands out the same object on later calls. The first
 * call to get() settles its date, and the moment passed by later calls has no effect. The counts
 * are written by hand, since nothing here computes them from the lists.
 */
#include "widgets/core/PlaceholderSample.h"

namespace torvik {
namespace {

TorvikWidgetSnapshot::Problem
sampleProblem(std::string name, std::string status, bool broken, std::vector<std::string> agents) {
  return {std::move(name), std::move(status), broken, std::move(agents)};
}

TorvikWidgetSnapshot::Agent sampleAgent(std::string name,
                                        std::string logo,
                                        int64_t servers,
                                        int64_t problems,
                                        int64_t fine,
                                        std::optional<int64_t> broken,
                                        std::optional<int64_t> off) {
  return {std::move(name), std::move(logo), servers, problems, fine, broken, off};
}

} // namespace

// The reference points into this object, so it must not outlive it.
const TorvikWidgetSnapshot& PlaceholderSample::get(Date now) {
  if (!m_sample) {
    m_sample = build(now);
  }
  return *m_sample;
}

TorvikWidgetSnapshot PlaceholderSample::build(Date firstUse) {
  TorvikWidgetSnapshot s;
  s.schema = TorvikWidgetSnapshot::kSchema;
  s.generated = firstUse - std::chrono::seconds(120);
  s.checking = false;
  s.firstCheckDone = true;
  // The counts fit together: 2 problems and 44 fine make the 46 in use, out of 48 servers.
  s.totalServers = 48;
  s.problemCount = 2;
  s.fineCount = 44;
  s.brokenCount = 1;
  s.inUse = 46;
  s.toolsOff = 12;
  s.agentCount = 7;
  s.problems = {
      sampleProblem("firecrawl", "not answering", true, {"Claude Code", "Cursor"}),
      sampleProblem("figma", "needs sign-in", false, {"Cursor"}),
  };
  // Each row adds up too: Goose has 9 fine and 3 off, 12 in all. Cursor has 2 problems because
  // both sample problems name it. Five of the 7 agents are listed, which leaves two for a "more"
  // line.
  s.agents = {
      sampleAgent("Claude Code", "agent-claudecode", 14, 1, 13, 1, std::nullopt),
      sampleAgent("Cursor", "agent-cursor", 9, 2, 7, 1, std::nullopt),
      sampleAgent("Goose", "agent-goose", 12, 0, 9, std::nullopt, 3),
      sampleAgent("Grok", "agent-grok", 10, 0, 10, std::nullopt, std::nullopt),
      sampleAgent("Hermes", "agent-hermesagent", 15, 0, 15, std::nullopt, std::nullopt),
  };
  return s;
}

} // namespace torvik

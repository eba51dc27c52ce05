#include "platform/TerminationPolicy.h"

#include <gtest/gtest.h>
#include <vector>

namespace torvik::termination_policy_test {
namespace {

using namespace std::chrono_literals;
using Step = TerminationPolicy::Step;
using Clock = TerminationPolicy::Clock;

struct Event {
  enum Kind { signal, taken, time } kind;
  Clock::duration at; ///< since the start (ignored for `taken`)
  Step expected = Step::none;
};

TEST(TerminationPolicy, AFirstSignalAsksTheLoopAndOnlyASecondOrTheGraceTimeStopsHere) {
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const std::vector<Case> cases = {
      {"a first signal asks the main loop, which has the grace time",
       {{Event::signal, 0s, Step::requestQuit}, {Event::time, 4999ms}}},
      {"a second signal stops at once",
       {{Event::signal, 0s, Step::requestQuit}, {Event::signal, 100ms, Step::stopNow}}},
      {"a first signal left unanswered stops once the grace time is over, once",
       {{Event::signal, 0s, Step::requestQuit},
        {Event::time, 5s, Step::stopNow},
        {Event::time, 9s},
        {Event::signal, 10s}}},
      {"a request the loop took up waits for the loop",
       {{Event::signal, 0s, Step::requestQuit}, {Event::taken, 0s}, {Event::time, 5s}, {Event::time, 1h}}},
      {"a second signal stops although the loop took the first up (its quitting hangs)",
       {{Event::signal, 0s, Step::requestQuit}, {Event::taken, 0s}, {Event::signal, 1min, Step::stopNow}}},
      {"a loop that answers before any signal does not excuse a later one",
       {{Event::taken, 0s}, {Event::signal, 1s, Step::requestQuit}, {Event::time, 6s, Step::stopNow}}},
      {"after stopping, nothing more is asked",
       {{Event::signal, 0s, Step::requestQuit},
        {Event::signal, 1s, Step::stopNow},
        {Event::signal, 2s},
        {Event::time, 1h}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminationPolicy policy(5s);
    const Clock::time_point start{};
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      SCOPED_TRACE(i);
      const Event& event = c.events[i];
      switch (event.kind) {
      case Event::signal:
        EXPECT_EQ(policy.signalArrived(start + event.at), event.expected);
        break;
      case Event::taken:
        policy.acknowledged();
        break;
      case Event::time:
        EXPECT_EQ(policy.timePassed(start + event.at), event.expected);
        break;
      }
    }
  }
}

TEST(TerminationPolicy, TheDeadlineIsWhatTheWatchWaitsFor) {
  TerminationPolicy policy(5s);
  const Clock::time_point start{};
  EXPECT_FALSE(policy.deadline()) << "nothing to wait for before a signal";
  policy.signalArrived(start + 1s);
  EXPECT_EQ(policy.deadline(), start + 6s);
  policy.acknowledged();
  EXPECT_FALSE(policy.deadline());
}

} // namespace
} // namespace torvik::termination_policy_test

/*
 * Checks the short word that sums up a server's health. A bare state has a default label, and
 * word() starts from a whole group, where issues, session drops, differences, sources waiting for
 * an OK or an app name can replace that label. The two helpers build groups and sources with just
 * the fields a case needs, and the table then fixes which detail wins when several are present.
 */
#include "model/HealthMark.h"

#include <gtest/gtest.h>

namespace torvik::health_mark_test {
namespace {

// Each reason becomes one issue under the label Code. The list is taken by value so its texts can
// be moved into the group.
ServerGroup group(HealthState state, std::vector<std::string> reasons = {}) {
  ServerGroup result;
  result.name = "demo";
  result.state = state;
  for (auto& reason : reasons) {
    result.issues.push_back({"Code", std::move(reason), ""});
  }
  return result;
}

GroupSource source(HealthState state, bool awaitingFileOK) {
  GroupSource result;
  result.state = state;
  result.awaitingFileOK = awaitingFileOK;
  return result;
}

TEST(HealthMark, DefaultLabelsNameEveryState) {
  // These are the words used when nothing more specific is known. Degraded reads "Slow" here, so
  // the group test has to show when a reason replaces it.
  const std::pair<HealthState, const char*> cases[] = {
      {HealthState::unknown, "Checking"},
      {HealthState::healthy, "Healthy"},
      {HealthState::degraded, "Slow"},
      {HealthState::broken, "Broken"},
      {HealthState::selfManaged, "Runs inside its app"},
      {HealthState::paused, "Paused"},
      {HealthState::needsApp, "Needs its app open"},
      {HealthState::off, "Turned off"},
  };
  for (const auto& [state, label] : cases) {
    EXPECT_EQ(HealthMark::defaultLabel(state), label) << rawValue(state);
  }
}

TEST(HealthMark, WordOfAGroup) {
  struct Case {
    const char* name;
    ServerGroup group;
    const char* word;
  };
  // The state is healthy, yet the group has both a session drop and a difference. The drop must
  // win, giving "Lost in a session"; the next group has the difference alone and shows the weaker
  // wording.
  auto lost = group(HealthState::healthy);
  lost.sessionDrops.push_back({});
  lost.differs.push_back({"Code", "npx a"});
  auto differs = group(HealthState::healthy);
  differs.differs.push_back({"Code", "npx a"});
  auto waiting = group(HealthState::paused);
  waiting.sources = {source(HealthState::paused, true)};
  auto pausedByUser = group(HealthState::paused);
  // One source waits for its file's OK and the other was simply paused. A single source that isn't
  // waiting is enough to bring back "Paused", so the waiting word needs more than one waiting
  // source somewhere in the group.
  pausedByUser.sources = {source(HealthState::paused, true), source(HealthState::paused, false)};
  auto needsNamedApp = group(HealthState::needsApp);
  needsNamedApp.needsAppName = "Figma";
  // The reason decides here: this degraded group reads "Bad config", while the one that uses
  // ${API_KEY} reads "Not checked".
  auto badConfigPaused = group(HealthState::degraded, {"Not checked: no command or url in the config"});
  // For degraded groups the word follows the issue's reason, and both a time-out and a missing
  // issue end at "Slow". A broken group keeps "Broken", and needsApp falls back to "its app" when
  // no name is set.
  const Case cases[] = {
      {"signed in by the agent", group(HealthState::degraded, {"Signed in by the agent (OAuth)"}),
       "Signed in by the agent"},
      {"needs a variable", group(HealthState::degraded, {"Uses ${API_KEY}, which the agent fills in"}),
       "Not checked"},
      {"waiting for the OK of its file", waiting, "Waiting for your OK"},
      {"paused by the user while a file waits", pausedByUser, "Paused"},
      {"incomplete config", badConfigPaused, "Bad config"},
      {"lost in a session wins over set up differently", lost, "Lost in a session"},
      {"set up differently", differs, "Set up differently"},
      {"healthy", group(HealthState::healthy), "Healthy"},
      {"needs sign-in", group(HealthState::degraded, {"Needs authentication (HTTP 401)"}), "Needs sign-in"},
      {"slow after a time-out", group(HealthState::degraded, {"Timed out after 10s"}), "Slow"},
      {"degraded without issues", group(HealthState::degraded), "Slow"},
      {"broken", group(HealthState::broken, {"Non-zero exit (1)"}), "Broken"},
      {"needs its named app", needsNamedApp, "Needs Figma open"},
      {"needs an unnamed app", group(HealthState::needsApp), "Needs its app open"},
      {"unknown", group(HealthState::unknown), "Checking"},
      {"self-managed", group(HealthState::selfManaged), "Runs inside its app"},
      {"off", group(HealthState::off), "Turned off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HealthMark::word(c.group), c.word);
  }
}

} // namespace
} // namespace torvik::health_mark_test

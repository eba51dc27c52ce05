#include "model/DemoData.h"

#include <gtest/gtest.h>

namespace torvik {
namespace {

TEST(DemoData, IsActiveForTheArgumentOrTheVariable) {
  struct Case {
    std::vector<std::string> arguments;
    TextMap environment;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{"torvik", "--demo"}, {}, true},
      {{"torvik"}, {{"TORVIK_DEMO", "1"}}, true},
      {{"torvik"}, {}, false},
      {{"torvik", "--demo-widgets"}, {}, false},
      {{"torvik"}, {{"TORVIK_DEMO", "true"}}, false},
      {{"torvik"}, {{"TORVIK_DEMO", ""}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DemoData::isActive(c.arguments, c.environment), c.expected);
  }
}

TEST(DemoData, EveryThrowAwayStoreStartsEmpty) {
  const auto first = DemoData::makeThrowawayDefaults();
  first->set("appTheme", "dark");
  const auto second = DemoData::makeThrowawayDefaults();
  EXPECT_EQ(second->suiteName(), "com.torvik.app.demo");
  EXPECT_TRUE(second->dictionaryRepresentation().empty());
}

} // namespace
} // namespace torvik

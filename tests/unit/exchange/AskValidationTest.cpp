/*
 * Checks which asks AskValidation::check refuses and which it lets through to be planned. The rows
 * of a table run against one group, GitHub with the single tool search, and expect either the
 * group name that Valid carries or an Invalid with a reason. The rows vary only the server, the
 * tool and the action; a last ask after the loop covers the agent's name.
 */
#include "exchange/AskValidation.h"

#include "unit/exchange/ExchangeTestKit.h"

#include <gtest/gtest.h>

namespace torvik::ask_validation_test {
namespace {

using Action = AgentAsk::Action;

TEST(AskValidation, TurnsAwayOnlyWhatNoPlanMayBeMadeFrom) {
  const auto code = test::declared("Code", "GitHub");
  const std::vector<ServerGroup> groups = {test::groupOf({code}, HealthState::healthy, {"search"})};

  struct Case {
    const char* name;
    std::string server;
    std::optional<std::string> tool;
    Action action;
    std::optional<std::string> plannedAs; ///< none: turned away
  };
  // "github" comes back in the group's spelling, while "gitlab", which matches no group, comes
  // back as it was asked.
  const std::vector<Case> cases = {
      {"turn off, name spelled otherwise", "github", std::nullopt, Action::turnOff, "GitHub"},
      {"hide a listed tool", "GitHub", "search", Action::hideTool, "GitHub"},
      // What has changed since the agent asked is the plan's to find.
      {"hide a tool the server no longer lists", "GitHub", "drop_tables", Action::hideTool, "GitHub"},
      {"show a tool that is not hidden", "GitHub", "search", Action::showTool, "GitHub"},
      {"server that is gone", "gitlab", std::nullopt, Action::turnOn, "gitlab"},
      {"tool missing where one is needed", "GitHub", std::nullopt, Action::hideTool, std::nullopt},
      {"empty tool", "GitHub", "", Action::showTool, std::nullopt},
      {"line break in the server", "GitHub\n", std::nullopt, Action::turnOff, std::nullopt},
      {"line separator in the tool", "GitHub", "search\u2028", Action::hideTool, std::nullopt},
      {"control character in the tool", "GitHub", "sea\x01rch", Action::hideTool, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentAsk ask;
    ask.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    ask.server = c.server;
    ask.tool = c.tool;
    ask.action = c.action;
    ask.reason = "because";
    ask.agent = "Codex";
    const auto result = AskValidation::check(ask, groups);
    // Must be an ASSERT: std::get below throws std::bad_variant_access when the result holds the
    // other alternative.
    ASSERT_EQ(std::holds_alternative<AskValidation::Valid>(result), c.plannedAs.has_value());
    if (c.plannedAs) {
      EXPECT_EQ(std::get<AskValidation::Valid>(result).groupName, *c.plannedAs);
    } else {
      EXPECT_FALSE(std::get<AskValidation::Invalid>(result).reason.empty());
    }
  }

  // U+0085 is a control character above the ASCII range, two bytes in UTF-8, so a test for bytes
  // below 0x20 would not find it.
  AgentAsk hostile;
  hostile.server = "GitHub";
  hostile.action = Action::turnOff;
  hostile.agent = "Codex\u0085";
  hostile.reason = "fine";
  EXPECT_TRUE(std::holds_alternative<AskValidation::Invalid>(AskValidation::check(hostile, groups)))
      << "the agent's name is checked too";
}

} // namespace
} // namespace torvik::ask_validation_test

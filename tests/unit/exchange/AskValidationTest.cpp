#include "exchange/AskValidation.h"

#include "unit/exchange/ExchangeTestKit.h"

#include <gtest/gtest.h>

namespace torvik::ask_validation_test {
namespace {

using Action = AgentAsk::Action;

TEST(AskValidation, ChecksTheAskAgainstTheEngineNow) {
  const auto code = test::declared("Code", "GitHub");
  const auto cursor = test::declared("Cursor", "GitHub");
  const std::vector<ServerGroup> groups = {
      test::groupOf({code, cursor}, HealthState::healthy, {"search", "delete_repo"})};
  const StatusSnapshot::HiddenByConfig hidden = {{cursor.config.id, {"delete_repo"}}};

  struct Case {
    const char* name;
    std::string server;
    std::optional<std::string> tool;
    Action action;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"turn off, name spelled otherwise", "github", std::nullopt, Action::turnOff, true},
      {"hide a listed tool", "GitHub", "search", Action::hideTool, true},
      {"hide a tool the server lacks", "GitHub", "drop_tables", Action::hideTool, false},
      {"show a hidden tool", "GitHub", "delete_repo", Action::showTool, true},
      {"show a tool that is not hidden", "GitHub", "search", Action::showTool, false},
      {"server that is gone", "gitlab", std::nullopt, Action::turnOn, false},
      {"tool missing where one is needed", "GitHub", std::nullopt, Action::hideTool, false},
      {"line break in the server", "GitHub\n", std::nullopt, Action::turnOff, false},
      {"line separator in the tool", "GitHub", "search\u2028", Action::hideTool, false},
      {"control character in the tool", "GitHub", "sea\x01rch", Action::hideTool, false},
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
    const auto result = AskValidation::check(ask, groups, hidden);
    EXPECT_EQ(std::holds_alternative<AskValidation::Valid>(result), c.valid);
    if (c.valid) {
      EXPECT_EQ(std::get<AskValidation::Valid>(result).groupName, "GitHub");
    } else {
      EXPECT_FALSE(std::get<AskValidation::Invalid>(result).reason.empty());
    }
  }

  AgentAsk hostile;
  hostile.server = "GitHub";
  hostile.action = Action::turnOff;
  hostile.agent = "Codex\u0085";
  hostile.reason = "fine";
  EXPECT_TRUE(std::holds_alternative<AskValidation::Invalid>(AskValidation::check(hostile, groups, hidden)))
      << "the agent's name is checked too";
}

} // namespace
} // namespace torvik::ask_validation_test

#include "model/AgentBadge.h"

#include <gtest/gtest.h>
#include <set>

namespace torvik::agent_badge_test {
namespace {

TEST(AgentBadge, BadgeOfALabelTakesTheBareAgentItsMonogramAndLogo) {
  struct Case {
    const char* label;
    const char* agent;
    const char* monogram;
    std::optional<std::string> logo;
  };
  const Case cases[] = {
      {"Cursor \u00B7 work (project)", "Cursor", "Cu", "agent-cursor"},
      {"Code (my-app)", "Code", "CC", "agent-claudecode"},
      {"claude-code", "claude-code", "Cl", "agent-claudecode"}, // through the aliases
      {"ZED", "ZED", "Ze", "agent-zed"},                        // through the caseless label table
      {"CLAUDE DESKTOP", "CLAUDE DESKTOP", "Cl", "agent-claude"},
      {"  Grok Bot\t \u00B7 x", "Grok Bot", "GB", "agent-grokbot"},
      {"aider", "aider", "Ai", std::nullopt},
      {"x", "x", "X", std::nullopt},
      {"9-lives", "9-lives", "9l", std::nullopt},
      {"\u00E9lan", "\u00E9lan", "\u00C9l", std::nullopt},
      {"--", "--", "", std::nullopt},
      {"   ", "", "", std::nullopt},
      {"", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto badge = AgentBadge::forLabel(c.label);
    EXPECT_EQ(badge.agent, c.agent);
    EXPECT_EQ(badge.monogram, c.monogram);
    EXPECT_EQ(badge.logoName, c.logo);
  }
}

TEST(AgentBadge, BareAgentCutsDetailsAndTrimsOnlySpacesAndTabs) {
  EXPECT_EQ(AgentBadge::bareAgent("Code \u00B7 a (b) \u00B7 c"), "Code");
  EXPECT_EQ(AgentBadge::bareAgent("Hermes (work \u00B7 x)"), "Hermes");
  EXPECT_EQ(AgentBadge::bareAgent("Code(app)"), "Code(app)");
  EXPECT_EQ(AgentBadge::bareAgent("\tCursor \n"), "Cursor \n");
}

TEST(AgentBadge, DisplayLabelRenamesKnownLabelsAndKeepsTheirDetail) {
  const std::pair<const char*, const char*> cases[] = {
      {"Code", "Claude Code"},
      {"Codex", "Codex / ChatGPT desktop"},
      {"gemini", "Gemini CLI"},
      {"lmstudio", "LM Studio"},
      {"Gemini", "Gemini"}, // keys are case-sensitive
      {"Codexx", "Codexx"},
      {"Code \u00B7 dotfiles", "Claude Code \u00B7 dotfiles"},
      {"Code (app)", "Claude Code (app)"},
      {"Codex (work)", "Codex / ChatGPT desktop (work)"},
      {"Code(app)", "Code(app)"},
      {"Code \u00B7", "Code \u00B7"},
      {"Cursor", "Cursor"},
      {"", ""},
  };
  for (const auto& [label, shown] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(AgentBadge::displayLabel(label), shown);
  }
}

TEST(AgentBadge, LogoLookupTriesExactNameThenAliasThenCaselessName) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Claude Desktop", "agent-claude"},
      {"claude", "agent-claude"},
      {"Claude", "agent-claude"}, // alias of the lower-cased name
      {"VSCODE", "agent-githubcopilot"},
      {"jetbrains", "agent-jetbrains"},
      {"Kilo", "agent-kilocode"},
      {"Roo-Cline", "agent-roocode"},
      {"yul", "agent-yul"},
      {"Tinycast", std::nullopt},
      {"Continue", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [agent, logo] : cases) {
    SCOPED_TRACE(agent);
    EXPECT_EQ(AgentBadge::logoNameForAgent(agent), logo);
  }
}

TEST(AgentBadge, TablesHoldEveryRowAndAliasesNameExistingLogos) {
  EXPECT_EQ(AgentBadge::logoNames().size(), 37u);
  EXPECT_EQ(AgentBadge::logoAliases().size(), 42u);
  EXPECT_EQ(AgentBadge::monograms().size(), 16u);
  EXPECT_EQ(AgentBadge::displayNames().size(), 8u);

  std::set<std::string> logos;
  for (const auto& [label, logo] : AgentBadge::logoNames()) {
    logos.insert(logo);
  }
  for (const auto& [alias, logo] : AgentBadge::logoAliases()) {
    SCOPED_TRACE(alias);
    EXPECT_TRUE(logos.contains(logo));
  }
}

} // namespace
} // namespace torvik::agent_badge_test

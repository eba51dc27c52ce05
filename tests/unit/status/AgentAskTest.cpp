/*
 * Checks the request an agent makes about a server and the record kept of it: how their text is
 * put on one line, how client names and actions are worded, and how both travel through JSON. The
 * text and word tests call plain functions on tables of cases. The JSON tests build a value,
 * encode it and decode it again, then damage the object to show what decoding refuses. Nothing
 * here touches a file.
 */
#include "status/AgentAsk.h"

#include "status/AskRecord.h"

#include <gtest/gtest.h>

namespace torvik::agent_ask_test {
namespace {

using Action = AgentAsk::Action;

TEST(AgentAsk, OneLineReplacesControlsCollapsesSpacesAndCutsAtTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // Each control character or separator becomes a space and runs of spaces shrink to one, so
  // "\r\n" gives a single space. The cut comes before the last trim: "ab cd" cut at 3 is "ab ",
  // which ends as "ab". Characters are counted as a reader sees them, so an e with its combining
  // accent, two code points, counts as one.
  const Case cases[] = {
      {"line breaks and tabs", "a\r\nb\t\tc", 200, "a b c"},
      {"trimmed ends", "  x  ", 200, "x"},
      {"cut leaves no trailing space", "ab cd", 3, "ab"},
      {"empty", "", 200, ""},
      {"line and paragraph separators", "a\u2028b\u2029c", 200, "a b c"},
      {"C1 control", "a\u0085b", 200, "a b"},
      {"no-break space is kept", "a\u00A0 b", 200, "a\u00A0 b"},
      {"limit counts characters, not bytes", "e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},
      {"flag emoji is one character", "\U0001F1E9\U0001F1EA!", 1, "\U0001F1E9\U0001F1EA"},
      {"exactly at the limit", "abc", 3, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = AgentAsk::oneLine(c.text, c.limit);
    EXPECT_EQ(line, c.expected);
    // Applying it twice must change nothing, so that a text can be tested for being one line by
    // comparing it with its own result.
    EXPECT_EQ(AgentAsk::oneLine(line, c.limit), line) << "the one-line form is its own one-line form";
  }
}

// A missing or blank client name gets the general label. An unknown one is kept, but made one line
// and cut: 50 letters become 40.
TEST(AgentAsk, AgentLabelNamesKnownClientsAndKeepsOthers) {
  struct Case {
    std::optional<std::string> client;
    std::string label;
  };
  const Case cases[] = {
      {"claude-code", "Claude Code"},  {"Visual Studio Code", "VS Code"},
      {"claude-ai", "Claude Desktop"}, {"codex-mcp-client", "Codex"},
      {"Gemini CLI", "Gemini CLI"},    {std::nullopt, "An agent"},
      {" \n\t \r\n", "An agent"},      {"my-bot", "my-bot"},
      {"my\nbot", "my bot"},           {std::string(50, 'x'), std::string(40, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client.value_or("(none)"));
    EXPECT_EQ(AgentAsk::agentLabel(c.client), c.label);
  }
}

TEST(AgentAsk, ActionsHaveRawValuesAndWords) {
  struct Case {
    Action action;
    const char* raw;
    bool needsTool;
    std::optional<std::string> tool;
    const char* words;
  };
  // The first two cases share an action and differ only in the tool: without a name the words
  // speak of "a tool". The actions on a whole server need none.
  const Case cases[] = {
      {Action::hideTool, "hide_tool", true, std::nullopt, "hide a tool in github"},
      {Action::hideTool, "hide_tool", true, "search", "hide search in github"},
      {Action::showTool, "show_tool", true, "search", "show search in github again"},
      {Action::turnOff, "turn_off", false, std::nullopt, "turn github off"},
      {Action::turnOn, "turn_on", false, std::nullopt, "turn github on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(AgentAsk::rawValue(c.action), c.raw);
    EXPECT_EQ(AgentAsk::actionFromRaw(c.raw), c.action);
    EXPECT_EQ(AgentAsk::needsTool(c.action), c.needsTool);
    EXPECT_EQ(AgentAsk::words(c.action, "github", c.tool), c.words);
  }
  // Raw values are matched exactly, so another case or an empty text is no action.
  EXPECT_FALSE(AgentAsk::actionFromRaw("Turn_Off"));
  EXPECT_FALSE(AgentAsk::actionFromRaw(""));
}

TEST(AgentAsk, JsonLeavesOutAMissingToolAndDecodesStrictly) {
  AgentAsk ask;
  ask.id = "6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B";
  ask.server = "github";
  ask.action = Action::turnOff;
  ask.reason = "It fails every time.";
  ask.agent = "Claude Code";
  ask.asked = *IsoDate::parse("2026-03-01T09:30:00Z");
  const auto object = ask.toJson();
  // An absent tool leaves out its key rather than writing null.
  EXPECT_FALSE(object.contains("tool"));
  EXPECT_EQ(object["action"], "turn_off");
  EXPECT_EQ(object["asked"], "2026-03-01T09:30:00Z");
  EXPECT_EQ(*AgentAsk::fromJson(object), ask);

  // On the way in null and a missing key mean the same, but a tool of the wrong type fails the
  // whole request. It is not read as absent.
  auto nullTool = object;
  nullTool["tool"] = nullptr;
  EXPECT_EQ(*AgentAsk::fromJson(nullTool), ask);
  auto badTool = object;
  badTool["tool"] = 3;
  EXPECT_FALSE(AgentAsk::fromJson(badTool));
  // Each remaining key is required. One is erased at a time from a fresh copy, so a failure names
  // the key that was let through.
  for (const char* key : {"id", "server", "action", "reason", "agent", "asked"}) {
    SCOPED_TRACE(key);
    auto missing = object;
    missing.erase(key);
    EXPECT_FALSE(AgentAsk::fromJson(missing));
  }
}

// Raw values are part of the stored form. The round trip alone would pass with any unique words,
// so "no" is also checked by its text.
TEST(AskRecord, StatesHaveTheirCaseNamesAsRawValues) {
  for (const auto state :
       {AskRecord::State::waiting, AskRecord::State::done, AskRecord::State::no, AskRecord::State::expired}) {
    EXPECT_EQ(AskRecord::stateFromRaw(AskRecord::rawValue(state)), state);
  }
  EXPECT_EQ(AskRecord::rawValue(AskRecord::State::no), "no");
  EXPECT_FALSE(AskRecord::stateFromRaw("No"));
}

TEST(AskRecord, AWaitingRecordHasNoAnsweredKeyAndRoundTrips) {
  // State, reason and answer time are left at their defaults. A new record is therefore waiting,
  // and the empty reason and the missing answer give no keys in the JSON.
  AskRecord record;
  record.id = "6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B";
  record.server = "github";
  record.tool = "search";
  record.action = Action::showTool;
  record.agent = "Cursor";
  record.asked = *IsoDate::parse("2026-03-01T09:30:00Z");
  const auto object = record.toJson();
  EXPECT_FALSE(object.contains("answered"));
  EXPECT_FALSE(object.contains("reason"));
  EXPECT_EQ(object["state"], "waiting");
  EXPECT_EQ(*AskRecord::fromJson(object), record);
}

} // namespace
} // namespace torvik::agent_ask_test

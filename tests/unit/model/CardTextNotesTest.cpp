#include "WordingFixtures.h"
#include "model/CardText.h"

#include <gtest/gtest.h>

namespace torvik::card_text_notes_test {
namespace {

using test::at;
using test::source;
using TK = TransportKind;
using HS = HealthState;

TEST(CardTextNotes, SessionDropNoteNamesTheSessionsAndTheFirstDropsAge) {
  const Date now = at(1773576000);
  EXPECT_EQ(CardText::sessionDropNote({}, now), std::nullopt);
  EXPECT_EQ(CardText::sessionDropNote({{"/home/u/work/app/", now - std::chrono::minutes(5)}}, now),
            "Claude Code lost it in the open session in app 5 min ago. torvik's own check reaches it, so run "
            "/mcp in "
            "that session to reconnect.");
  EXPECT_EQ(
      CardText::sessionDropNote({{"/home/u/app", now - std::chrono::hours(3)}, {"/home/u/web", now}}, now),
      "Claude Code lost it in open sessions in app and web 3 h ago. torvik's own check reaches it, so run "
      "/mcp "
      "in that session to reconnect.");
}

TEST(CardTextNotes, CloudNoteSaysWhereTheServerRuns) {
  EXPECT_EQ(CardText::cloudNote({"Grok Bot", "Code"}, "xAI's cloud"),
            "Runs in xAI's cloud for Grok Bot and Claude Code, not on this computer, so torvik lists it and "
            "doesn't "
            "check it.");
}

TEST(CardTextNotes, AwaitingFileNoteListsEachWaitingFileOnceAndShort) {
  ServerGroup group;
  auto first = source("Cursor");
  first.path = "/home/u/p/.mcp.json";
  first.awaitingFileOK = true;
  auto again = first;
  again.label = "Zed";
  auto outside = source("Code");
  outside.path = "/srv/x.json";
  outside.awaitingFileOK = true;
  group.sources = {source("Amp"), first, again, outside};
  EXPECT_EQ(CardText::awaitingFileNote(group, "/home/u"),
            "Found in ~/p/.mcp.json and /srv/x.json, a file no agent torvik knows reads. torvik won't start "
            "it until "
            "you say so: Allow this file (right-click the row) checks it from now on.");
  group.sources = {source("Amp")};
  EXPECT_EQ(CardText::awaitingFileNote(group, "/home/u"), std::nullopt);
}

TEST(CardTextNotes, PlainHTTPWarningFindsKeysSentInTheClearToARemoteHost) {
  struct Case {
    const char* target;
    TK transport;
    bool header;
    bool atRisk;
  };
  const Case cases[] = {
      {"http://api.example.com/mcp", TK::http, true, true},
      {"HTTP://api.example.com/mcp?key=\u2022\u2022\u2022\u2022", TK::http, false, true},
      {"http://api.example.com/mcp?verbose", TK::http, false, false},
      {"http://api.example.com/mcp?a=&b", TK::http, false, false},
      {"http://api.example.com/mcp?a&key=v#frag", TK::sse, false, true},
      {"http://api.example.com/mcp#?key=v", TK::http, false, false},
      {"http://user:\u2022\u2022\u2022\u2022@api.example.com/mcp", TK::http, false, true},
      {"http://:pw@api.example.com/mcp", TK::http, false, true},
      {"http://api.example.com:8080", TK::http, true, true},
      {"http://localhost:3000/mcp", TK::http, true, false},
      {"http://LOCALHOST/mcp", TK::http, true, false},
      {"http://127.0.0.1:3000/mcp?key=v", TK::http, true, false},
      {"http://[::1]:3000/mcp", TK::http, true, false},
      {"http://[fe80::1]:3000/mcp", TK::http, true, true},
      {"https://api.example.com/mcp?key=v", TK::http, true, false},
      {"http:api.example.com", TK::http, true, false},
      {"http://", TK::http, true, false},
      {"api.example.com/mcp", TK::http, true, false},
      {"", TK::http, true, false},
      {"http://api.example.com/mcp", TK::stdio, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ServerGroup group;
    auto s = source("Cursor", c.transport);
    s.target = c.target;
    if (c.header) {
      s.headerKeys = {"Authorization"};
    }
    group.sources = {s};
    EXPECT_EQ(CardText::plainHTTPWarning(group).has_value(), c.atRisk);
  }
}

TEST(CardTextNotes, PlainHTTPWarningNamesEveryRiskySource) {
  ServerGroup group;
  auto risky = source("Code (app)", TK::http);
  risky.target = "http://api.example.com/mcp";
  risky.headerKeys = {"X-Key"};
  auto safe = source("Zed", TK::http);
  safe.target = "https://api.example.com/mcp";
  safe.headerKeys = {"X-Key"};
  group.sources = {risky, safe};
  EXPECT_EQ(
      CardText::plainHTTPWarning(group),
      "Claude Code (app) sends its keys to this server over plain http, so anyone on the network can read "
      "them. Use https if the server offers it.");
  group.sources = {risky, safe, risky};
  EXPECT_EQ(
      CardText::plainHTTPWarning(group),
      "Claude Code (app) and Claude Code (app) send their keys to this server over plain http, so anyone on "
      "the network can read them. Use https if the server offers it.");
}

TEST(CardTextNotes, MaskedNamesNeverShowValues) {
  EXPECT_EQ(CardText::maskedEnv({"API_KEY", "HOME"}),
            (std::vector<std::string>{"API_KEY=\u2022\u2022\u2022\u2022", "HOME=\u2022\u2022\u2022\u2022"}));
  EXPECT_EQ(CardText::maskedHeaders({"Authorization"}),
            (std::vector<std::string>{"Authorization: \u2022\u2022\u2022\u2022"}));
}

TEST(CardTextSwitches, EverywhereSwitchNeedsTwoSwitchableAgents) {
  const auto switchable = [](const char* label, HS state) {
    auto s = source(label, TK::stdio, state);
    s.canSwitch = true;
    return s;
  };
  ServerGroup group;
  group.sources = {switchable("Cursor", HS::off), source("Zed", TK::stdio, HS::off)};
  EXPECT_EQ(CardText::everywhereSwitch(group), std::nullopt);

  group.sources = {switchable("Cursor", HS::off), switchable("Zed", HS::off),
                   switchable("Code", HS::healthy)};
  const auto offer = CardText::everywhereSwitch(group);
  ASSERT_TRUE(offer);
  EXPECT_EQ(*offer, (CardText::EverywhereSwitch{false, 3}));
  EXPECT_EQ(offer->actionTitle(), "Turn off in all 3");

  group.sources = {switchable("Cursor", HS::off), switchable("Zed", HS::off), source("Code")};
  EXPECT_EQ(CardText::everywhereSwitch(group), (CardText::EverywhereSwitch{true, 2}));
  EXPECT_EQ(CardText::everywhereSwitch(group)->actionTitle(), "Turn on in all 2");
}

TEST(CardTextSwitches, FilterTextsNameTheAgentsOnce) {
  const auto filtered = [](const char* label, GroupSource::FilterState state) {
    auto s = source(label);
    s.filter = state;
    return s;
  };
  using FS = GroupSource::FilterState;
  ServerGroup group;
  group.sources = {filtered("Code (app)", FS::available), filtered("Code (web)", FS::available),
                   filtered("Cursor", FS::on)};
  EXPECT_EQ(CardText::filterNotice(group), "Claude Code can't hide single tools. torvik's filter can.");
  EXPECT_EQ(CardText::filteredLine(group), "Cursor's tools go through torvik's filter.");

  group.sources = {filtered("Cursor", FS::on), filtered("Code", FS::on), filtered("Zed", FS::none)};
  EXPECT_EQ(CardText::filterNotice(group), std::nullopt);
  EXPECT_EQ(CardText::filteredLine(group), "The tools of Cursor and Claude Code go through torvik's filter.");
}

TEST(CardTextSwitches, SwitchNotesDependOnTheKindOfPlan) {
  struct Case {
    const char* name;
    SwitchPlan plan;
    std::vector<std::string> notes;
  };
  const SwitchChange change{{"Cursor"}, "/c.json", "{}", "{ }", "w", "w", {}, {}, false, std::nullopt};
  const std::string problem = "Zed: torvik can't change its file safely, so it is left alone.";
  const Case cases[] = {
      {"server plan with skipped agents",
       {"srv", false, {change}, {"Continue", "Claude Code"}, {problem}, std::nullopt, std::nullopt},
       {problem, "No switch for Continue and Claude Code yet: turn it off there by hand."}},
      {"server plan already as asked",
       {"srv", true, {}, {}, {}, std::nullopt, std::nullopt},
       {"It is already on there."}},
      {"server plan with only skipped agents",
       {"srv", true, {}, {"Continue"}, {}, std::nullopt, std::nullopt},
       {"No switch for Continue yet: turn it on there by hand."}},
      {"server plan with changes", {"srv", true, {change}, {}, {}, std::nullopt, std::nullopt}, {}},
      {"tool plan with nothing to do",
       {"srv", false, {}, {}, {}, ToolEdit{{"a"}, {}}, std::nullopt},
       {"Nothing to change there."}},
      {"tool plan with skipped agents",
       {"srv", false, {}, {"Continue"}, {}, ToolEdit{{"a"}, {}}, std::nullopt},
       {}},
      {"filter plan with nothing to do",
       {"srv", true, {}, {"Continue"}, {}, std::nullopt, true},
       {"Nothing to change there."}},
      {"filter plan wins over tools", {"srv", true, {}, {}, {problem}, ToolEdit{}, false}, {problem}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CardText::switchNotes(c.plan), c.notes);
  }
}

TEST(CardTextUsedBy, TitleCountsTheDistinctAgents) {
  ServerGroup group;
  group.sources = {source("Cursor")};
  EXPECT_EQ(CardText::usedByTitle(group), "Used by \u00B7 1 agent");
  group.sources = {source("Cursor"), source("Code (a)"), source("Code (b)"), source("Zed")};
  EXPECT_EQ(CardText::usedByTitle(group), "Used by \u00B7 3 agents");
  EXPECT_EQ(CardText::usedByTitle(ServerGroup{}), "Used by \u00B7 0 agents");
}

TEST(CardTextUsedBy, OrderPutsDifferingThenFailingFirstAndFoldsAfterFour) {
  ServerGroup group;
  group.sources = {source("A"), source("B", TK::stdio, HS::broken), source("C"),
                   source("D", TK::stdio, HS::degraded), source("E")};
  group.differs = {{"E", "x"}};
  std::vector<std::string> labels;
  for (const auto& s : CardText::usedByOrder(group)) {
    labels.push_back(s.label);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"E", "B", "D", "A", "C"}));

  const auto folded = CardText::usedByRows(group, false);
  EXPECT_EQ(folded.rows.size(), 4u);
  EXPECT_EQ(folded.folded, 1);
  EXPECT_EQ(folded.rows.back().label, "A");
  EXPECT_EQ(CardText::usedByRows(group, true).rows.size(), 5u);
  EXPECT_EQ(CardText::usedByRows(group, true).folded, 0);

  group.sources.pop_back();
  EXPECT_EQ(CardText::usedByRows(group, false).rows.size(), 4u);
  EXPECT_EQ(CardText::usedByRows(group, false).folded, 0);
}

} // namespace
} // namespace torvik::card_text_notes_test

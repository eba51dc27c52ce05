// What the previews of turning servers off and on in a Cursor file say, held against what the
// switch writer then wrote: a preview that says nothing will not come back gives back the file's
// bytes, an "off" that some order of turning the servers back on would not undo is refused with
// its reason and line, and "on" says the lines around an entry changed only where they did; an
// entry goes back with the line breaks and the indentation its file has then.
#include "support/TempHome.h"
#include "switches/ParkOutsideSteps.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"

#include <gtest/gtest.h>

namespace torvik::park_outside_preview_test {
namespace {

const std::string kRelative = ".cursor/mcp.json";

/// Servers written over several lines, each closed "} ," (the last one too), with a comment above
/// one that is switched and one above a server never switched.
const std::string kSpread =
    "{\n"
    "  \"mcpServers\": {\n"
    "    \"a\": {\n"
    "      \"command\": \"a\"\n"
    "    } ,\n"
    "    // about b\n"
    "    \"b\": {\n"
    "      \"command\": \"b\"\n"
    "    } /* local zone */ ,\n"
    "    /* needs the repo */ \"c\": {\"command\": \"c\"}, // c, with retries, for docs\n"
    "    // above d\n"
    "    \"d\": {\"command\": \"d\"} ,\n"
    "  }\n"
    "}\n";

class ParkOutsidePreview : public ::testing::Test {
protected:
  std::string path() const { return (home.path() / kRelative).string(); }

  SwitchPlan plan(const std::string& name, bool turnOn) const {
    ServerConfig config;
    config.id = "reg:Cursor:" + name;
    config.name = name;
    config.source = {"Cursor", path()};
    config.command = name;
    config.turnedOff = turnOn;
    return SwitchPlanner::plan(name, {config}, turnOn, (home.path() / ".claude/settings.json").string(), {},
                               home.paths().parkedDir(), SwitchPlanner::readText);
  }

  /// Plans the switch, expects a preview that says only what the switch does, and writes it.
  void switched(const std::string& name, bool turnOn) {
    SCOPED_TRACE((turnOn ? "on " : "off ") + name);
    const SwitchPlan planned = plan(name, turnOn);
    ASSERT_EQ(planned.problems, std::vector<std::string>{});
    ASSERT_EQ(planned.changes.size(), 1u);
    EXPECT_EQ(planned.changes[0].what,
              SwitchPlanner::what(SwitchMechanism::parkOutside("mcpServers"), turnOn));
    write(planned);
  }

  void write(const SwitchPlan& planned) {
    const SwitchWriter::Outcome outcome = SwitchWriter::apply(
        planned, home.paths().backupsDir(), home.paths().parkedDir(), std::chrono::system_clock::now());
    ASSERT_FALSE(outcome.error) << SwitchWriter::errorText(*outcome.error, planned);
  }

  test::TempHome home;
};

TEST_F(ParkOutsidePreview, ServersWithBlanksAndCommentsBeforeTheirCommasComeBackInTheOrdersTheyFailedIn) {
  const std::vector<std::vector<std::pair<std::string, bool>>> orders = {
      {{"b", false}, {"c", false}, {"a", false}, {"b", true}, {"a", true}, {"c", true}},
      {{"b", false}, {"c", false}, {"b", true}, {"c", true}},
      {{"d", false}, {"c", false}, {"d", true}, {"b", false}, {"c", true}, {"b", true}},
  };
  for (const std::string& lineBreak : {std::string("\n"), std::string("\r\n")}) {
    std::string text = kSpread;
    for (std::size_t at = text.find('\n'); lineBreak.size() > 1 && at != std::string::npos;
         at = text.find('\n', at + 2)) {
      text.replace(at, 1, lineBreak);
    }
    for (const auto& order : orders) {
      home.write(kRelative, text);
      for (const auto& [name, turnOn] : order) {
        ASSERT_NO_FATAL_FAILURE(switched(name, turnOn));
      }
      EXPECT_EQ(home.read(kRelative), text);
    }
  }
}

TEST_F(ParkOutsidePreview, AnOffThatSomeOrderWouldNotUndoIsRefusedWithItsLineAndTheFileStays) {
  // "a" shares its line with "b" on one side only: what its cut leaves goes back only between its
  // neighbours as they stood.
  const std::string text =
      "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"}, \"b\": {\"command\": \"b\"},\n"
      "    \"c\": {\"command\": \"c\"}\n  }\n}\n";
  home.write(kRelative, text);
  ASSERT_NO_FATAL_FAILURE(switched("a", false));
  const std::string off = home.read(kRelative);
  const SwitchPlan refused = plan("b", false);
  EXPECT_TRUE(refused.changes.empty());
  EXPECT_EQ(refused.problems, std::vector<std::string>{
                                  "Cursor: torvik can't change its file safely, so it is left alone. Turning "
                                  "the servers turned off there back on in some orders would not give the "
                                  "file back as it was (at `b`, line 3)."});
  EXPECT_EQ(home.read(kRelative), off);
  ASSERT_NO_FATAL_FAILURE(switched("a", true));
  EXPECT_EQ(home.read(kRelative), text);
}

TEST_F(ParkOutsidePreview, OnSaysTheLinesAroundAnEntryChangedOnlyWhereTheyDid) {
  home.write(kRelative, kSpread);
  ASSERT_NO_FATAL_FAILURE(switched("b", false));
  // Someone else joins the servers around it on one line.
  home.write(kRelative, "{\"mcpServers\": {\"a\": {\"command\": \"a\"}, \"c\": {\"command\": \"c\"}}}\n");
  const SwitchPlan changed = plan("b", true);
  ASSERT_EQ(changed.changes.size(), 1u);
  EXPECT_EQ(changed.changes[0].what,
            SwitchPlanner::what(SwitchMechanism::parkOutside("mcpServers"), true) +
                " The comments that stood beside it do not come back: the lines around "
                "it changed since it was turned off.");
  ASSERT_NO_FATAL_FAILURE(write(changed));
  EXPECT_EQ(
      home.read(kRelative),
      "{\"mcpServers\": {\"a\": {\"command\": \"a\"}, \"b\": {\n      \"command\": \"b\"\n    }, \"c\": "
      "{\"command\": \"c\"}}}\n");
}

// A servers object that holds a name twice leaves the entry no place to go back to by its lines;
// nothing changed around it, and "on" says what keeps them out.
TEST_F(ParkOutsidePreview, OnSaysANameWrittenTwiceKeepsAnEntrysLinesOutWhereNothingChanged) {
  const std::string text = "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"},\n    \"b\": {},\n"
                           "    // docs\n    \"docs\": {\"command\": \"x\"},\n    \"a\": {}\n  }\n}\n";
  for (const bool comment : {true, false}) {
    SCOPED_TRACE(comment ? "with a comment" : "without");
    std::string written = text;
    if (!comment) {
      written.erase(written.find("    // docs\n"), 12);
    }
    home.write(kRelative, written);
    const SwitchPlan off = plan("docs", false);
    ASSERT_EQ(off.changes.size(), 1u);
    EXPECT_EQ(off.changes[0].what,
              SwitchPlanner::what(SwitchMechanism::parkOutside("mcpServers"), false) +
                  " Turning it on again puts it back, but not in the same place among the "
                  "servers.");
    ASSERT_NO_FATAL_FAILURE(write(off));
    const SwitchPlan on = plan("docs", true);
    ASSERT_EQ(on.changes.size(), 1u);
    EXPECT_EQ(on.changes[0].what,
              SwitchPlanner::what(SwitchMechanism::parkOutside("mcpServers"), true) +
                  (comment
                       ? " The comments that stood beside it do not come back: a server's name is written "
                         "twice among its servers."
                       : " It goes back with the spacing torvik writes: a server's name is written twice "
                         "among its servers."));
  }
}

// Kept by an older torvik, which cut an entry sharing a line on one side with what it left
// between its neighbours, and turned the next one off without checking every order: the first goes
// back without its lines only because the second is still off, and "on" says so.
TEST_F(ParkOutsidePreview, OnSaysWhenItIsTheOrderThatKeepsAnEntrysLinesOut) {
  const std::string text =
      "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"}, // a\n    \"b\": "
      "{\"command\": \"b\"}, \"c\": {\"command\": \"c\"},\n    \"d\": {\"command\": \"d\"}\n  }\n}\n";
  ParkOutside::PlannedStore store("/parked/cursor.json", {});
  auto first = ParkOutside::planOff(text, "Cursor", path(), "mcpServers", "c", store);
  ASSERT_TRUE(first) << first.error().reason;
  ASSERT_TRUE(first->edit.lines && first->edit.lines->gap);
  auto second = ParkOutside::off(first->text, "mcpServers", "b", store.entries());
  ASSERT_TRUE(second);
  store.store("b", second->entry);
  ASSERT_FALSE(ParkOutside::detail::everyOrderAgrees(second->text, "mcpServers", store.entries()));
  home.write(kRelative, second->text);
  ParkedStore::Contents contents;
  contents.file = path();
  contents.servers = store.entries();
  ASSERT_TRUE(ParkedStore::save(contents, "Cursor", home.paths().parkedDir()));

  const SwitchPlan on = plan("c", true);
  ASSERT_EQ(on.changes.size(), 1u);
  EXPECT_EQ(on.changes[0].what, SwitchPlanner::what(SwitchMechanism::parkOutside("mcpServers"), true) +
                                    " It goes back with the spacing torvik writes unless the servers turned "
                                    "off next to it are turned on first.");
  ASSERT_NO_FATAL_FAILURE(switched("b", true));
  ASSERT_NO_FATAL_FAILURE(switched("c", true));
  EXPECT_EQ(home.read(kRelative), text);
}

TEST_F(ParkOutsidePreview, AnEntryGoesBackWithTheLineBreaksItsFileHasNow) {
  const std::string lf = "{\n  \"mcpServers\": {\n    // a\n    \"a\": {\n      \"command\": \"a\"\n    },\n"
                         "    \"b\": {\"command\": \"b\"}\n  }\n}\n";
  std::string crlf;
  for (const char c : lf) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  for (const auto& [was, now] : {std::pair(crlf, lf), std::pair(lf, crlf)}) {
    home.write(kRelative, was);
    ASSERT_NO_FATAL_FAILURE(switched("a", false));
    // Converted by the user while "a" is off.
    std::string converted = home.read(kRelative);
    converted =
        now == lf
            ? std::string("{\n  \"mcpServers\": {\n    \"b\": {\"command\": \"b\"}\n  }\n}\n")
            : std::string("{\r\n  \"mcpServers\": {\r\n    \"b\": {\"command\": \"b\"}\r\n  }\r\n}\r\n");
    home.write(kRelative, converted);
    ASSERT_NO_FATAL_FAILURE(switched("a", true));
    EXPECT_EQ(home.read(kRelative), now);
  }
}

// Written anew by its agent with tabs while "a" is off, through the store on disk: "a" goes back
// with tabs, and the preview has nothing to say.
TEST_F(ParkOutsidePreview, AnEntryGoesBackWithTheIndentationItsFileHasNow) {
  const auto brokenBy = [](std::string text, const std::string& lineBreak) {
    for (std::size_t at = text.find('\n'); at != std::string::npos;
         at = text.find('\n', at + lineBreak.size())) {
      text.replace(at, 1, lineBreak);
    }
    return text;
  };
  // Line feeds, and the carriage returns alone that some editors still write.
  for (const std::string lineBreak : {"\n", "\r"}) {
    SCOPED_TRACE(lineBreak == "\n" ? "line feeds" : "carriage returns");
    home.write(
        kRelative,
        brokenBy("{\n  \"mcpServers\": {\n    /* a */\n    \"a\": {\n      \"command\": \"a\"\n    },\n"
                 "    \"b\": {\"command\": \"b\"}\n  }\n}\n",
                 lineBreak));
    ASSERT_NO_FATAL_FAILURE(switched("a", false));
    home.write(kRelative,
               brokenBy("{\n\t\"mcpServers\": {\n\t\t\"b\": {\"command\": \"b\"}\n\t}\n}\n", lineBreak));
    ASSERT_NO_FATAL_FAILURE(switched("a", true));
    EXPECT_EQ(home.read(kRelative),
              brokenBy("{\n\t\"mcpServers\": {\n\t\t/* a */\n\t\t\"a\": {\n\t\t\t\"command\": \"a\"\n\t\t},\n"
                       "\t\t\"b\": {\"command\": \"b\"}\n\t}\n}\n",
                       lineBreak));
  }
}

} // namespace
} // namespace torvik::park_outside_preview_test

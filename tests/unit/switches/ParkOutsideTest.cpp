// The switch of the agents without an "off" flag: the order the servers stood in, the plans'
// refusals and what their previews say will not come back.
#include "switches/ParkOutside.h"

#include "support/TempHome.h"
#include "switches/ParkOutsideSteps.h"
#include "switches/ParkedStoreWrite.h"

#include <gtest/gtest.h>

namespace torvik::park_outside_test {
namespace {

using ParkedStore::Place;

// Builds a parked entry from its place alone: the text is always "{}", since these cases are about
// order only. An absent `after` means the server stood first, an absent `before` that it stood
// last.
ParkedStore::Entry at(std::optional<std::string> after, std::optional<std::string> before) {
  return {"{}", Place{std::move(after), std::move(before)}};
}

// Each case gives `ParkOutside::order` the names left in the file and the parked entries with the
// neighbours they had, and expects one list holding both. No file is read or edited here.
TEST(ParkOutside, TheOrderCountsParkedServersBetweenTheirNeighboursThroughOtherParkedOnes) {
  struct Case {
    const char* name;
    // The names the file still holds, in its order; a name may stand here twice.
    std::vector<std::string> file;
    ParkOutside::Parked parked;
    std::vector<std::string> expected;
  };
  // In the moved-neighbour case "b" stood between "a" and "c", but the file now reads c, a. No
  // spot is both after "a" and before "c", so "b" goes right before "c": b, c, a. Where "c" is
  // gone too, as in the next case, the neighbour before it decides, and "b" follows "a". With both
  // gone, only an entry that had nothing before it goes to the front. Where neighbours are parked
  // themselves, the chain is followed: "a", "b" and "c" all find their place before "d".
  const std::vector<Case> cases = {
      {"between its neighbours", {"a", "c"}, {{"b", at("a", "c")}}, {"a", "b", "c"}},
      {"first and last",
       {"b"},
       {{"a", at(std::nullopt, "b")}, {"c", at("b", std::nullopt)}},
       {"a", "b", "c"}},
      {"next to one that is parked too",
       {"d"},
       {{"a", at(std::nullopt, "b")}, {"b", at("a", "c")}, {"c", at("b", "d")}},
       {"a", "b", "c", "d"}},
      {"a neighbour moved away: the one after it decides",
       {"c", "a"},
       {{"b", at("a", "c")}},
       {"b", "c", "a"}},
      {"only the one before is left", {"a", "z"}, {{"b", at("a", "gone")}}, {"a", "b", "z"}},
      {"both gone: first goes first, others last",
       {"m"},
       {{"f", at(std::nullopt, "gone")}, {"l", at("gone", std::nullopt)}},
       {"f", "m", "l"}},
      {"a name the file holds twice counts once", {"a", "b", "a"}, {}, {"a", "b"}},
      {"every one parked, in a file without servers",
       {},
       {{"c", at("b", std::nullopt)}, {"b", at("a", "c")}, {"a", at(std::nullopt, "b")}},
       {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParkOutside::order(c.file, c.parked), c.expected);
  }
}

// Plans against a store file in a temporary home, so that a test can put a store on disk first and
// see how the plan takes it.
class ParkOutsidePlans : public ::testing::Test {
protected:
  // Must stay declared before `parked` and `path`: members are initialised in the order of their
  // declaration, and both are computed from it.
  test::TempHome home;
  std::filesystem::path parked = home.paths().parkedDir();
  std::string path = (home.path() / ".cursor/mcp.json").string();

  // Opens the store anew for each call, so a plan sees the store file as it is on disk at that
  // moment and not the entries an earlier call planned in memory.
  Expected<ParkOutside::Planned, ServerSwitch::SwitchError> off(const std::string& text,
                                                                const std::string& name = "docs") {
    ParkOutside::PlannedStore store("Cursor", path, parked);
    return ParkOutside::planOff(text, "Cursor", path, "mcpServers", name, store);
  }
};

// Two kinds of refusal are told apart: those with a reason in words, about torvik's own store or
// the key a server stands under, and those that carry a kind, a name and a line, about the file's
// own JSON.
TEST_F(ParkOutsidePlans, RefusalsSayWhy) {
  const std::string store = (parked / "cursor.json").string();
  const std::string text = "{\"mcpServers\": {\"docs\": {\"command\": \"x\"}}}";
  const auto refusedFor = [](std::string why) {
    return ServerSwitch::SwitchError::refusedFor(std::move(why));
  };
  struct Case {
    const char* name;
    // What the store file holds before the plan; absent means there is no store file at all.
    std::optional<std::string> storeText;
    std::string text;
    ServerSwitch::SwitchError expected;
  };
  const std::vector<Case> cases = {
      {"a store that is not JSON", "{\"file\": ", text,
       refusedFor("torvik's record of the servers it turned off there, " + store +
                  ", cannot be read, so its file is left alone.")},
      {"a store of another file",
       nlohmann::json{{"file", "/elsewhere/mcp.json"}, {"servers", {{"x", {{"raw", "{}"}}}}}}.dump(), text,
       refusedFor("torvik's record of the servers it turned off there, " + store +
                  ", holds servers turned off in /elsewhere/mcp.json, so its file is left alone.")},
      {"a name under a key the agent does not read", std::nullopt,
       "{\"mcpServers\": {}, \"servers\": {\"docs\": {\"command\": \"x\"}}}",
       refusedFor(
           "its file declares docs under \"servers\" rather than \"mcpServers\", so it is left alone.")},
      {"the servers object written twice, the name in the second", std::nullopt,
       "{\n  \"mcpServers\": {\"a\": {\"command\": \"a\"}},\n  \"mcpServers\": {\"docs\": {\"command\": "
       "\"x\"}}\n}\n",
       ServerSwitch::SwitchError::refused({EditRefusal::Kind::duplicateKey, "mcpServers", 3})},
      {"the servers object written twice, the first no object", std::nullopt,
       "{\"mcpServers\": null, \"mcpServers\": {\"docs\": {\"command\": \"x\"}}}",
       ServerSwitch::SwitchError::refused({EditRefusal::Kind::duplicateKey, "mcpServers", 1})},
      {"a name declared twice", std::nullopt,
       "{\"mcpServers\": {\"docs\": {\"command\": \"x\"}, \"docs\": {\"command\": \"y\"}}}",
       ServerSwitch::SwitchError::refused({EditRefusal::Kind::duplicateKey, "docs", 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one home, so a store left by the case before would be what refuses the next
    // one. Removing a file that does not exist is no error.
    std::filesystem::remove(store);
    if (c.storeText) {
      // This has to be the same file as `store` above, spelled relative to the home; otherwise the
      // plan would find no store and the two store cases would not be refused.
      home.write(".local/share/torvik/parked/cursor.json", *c.storeText);
    }
    const auto planned = off(c.text);
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error(), c.expected);
  }
}

// None of these plans is refused; what differs is the note. An absent note promises that turning
// the server on again loses nothing.
TEST_F(ParkOutsidePlans, ThePreviewOfOffSaysWhatTurningOnWouldNotGiveBack) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> note;
  };
  // In the last case "docs" stands between two servers both named "a". A place is kept as the
  // names of its neighbours, so it would read "after a, before a", which no longer points to one
  // spot. The plan still succeeds, but it has to say that the position is lost.
  const std::vector<Case> cases = {
      {"on lines of its own, comments and all",
       "{\n  \"mcpServers\": {\n    // docs\n    \"docs\": {\"command\": "
       "\"x\"}, // ours\n    \"a\": {\"command\": \"a\"}\n  }\n}\n",
       std::nullopt},
      {"on one line with others",
       "{\"mcpServers\": {\"a\": {\"command\": \"a\"},\"docs\": {\"command\": \"x\"}}}", std::nullopt},
      {"a comment beside it on a shared line",
       "{\"mcpServers\": {\"a\": {\"command\": \"a\"}, /* c */ \"docs\": {}}}", std::nullopt},
      {"a neighbour's name written twice",
       "{\"mcpServers\": {\"a\": {\"command\": \"a\"}, \"docs\": {\"command\": \"x\"}, \"a\": {}}}",
       "Turning it on again puts it back, but not in the same place among the servers."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto planned = off(c.text);
    ASSERT_TRUE(planned) << planned.error().reason;
    EXPECT_EQ(planned->note, c.note);
  }
}

// Servers cut along stretches of their own come back byte for byte in any order, and their previews
// say nothing; turning one off where some order of turning the parked ones back on would not give
// the file back is refused, at the line it stands on.
TEST(ParkOutside, TurningOffIsRefusedWhereSomeOrderOfTurningOnWouldNotGiveTheFileBack) {
  struct Case {
    const char* name;
    std::string text;
    // The server turned off before "docs"; its entry is in the store when "docs" is planned.
    std::string first;
    std::optional<std::size_t> refusedAt; ///< the line of turning "docs" off after `first`
  };
  const std::vector<Case> cases = {
      {"on lines of their own, next to each other",
       "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"} ,\n    // docs\n    \"docs\": {\"command\": "
       "\"x\"} /* x */ ,\n  },\n}\n",
       "a", std::nullopt},
      {"on one line with all their neighbours",
       "{\"mcpServers\": {\"a\": {\"command\": \"a\"} , \"docs\": {\"command\": \"x\"}, \"z\": {}}}", "a",
       std::nullopt},
      {"sharing a line on one side only, next to each other",
       "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"}, \"docs\": {\"command\": \"x\"},\n    "
       "\"z\": {\"command\": \"z\"}\n  }\n}\n",
       "a", 3},
      {"last, below one that shares a line on one side only",
       "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"}, \"b\": {\"command\": \"b\"},\n    "
       "\"docs\": {\"command\": \"x\"}\n  }\n}\n",
       "b", 4},
      {"sharing a line on one side only, apart",
       "{\n  \"mcpServers\": {\n    \"a\": {\"command\": \"a\"}, \"b\": {\"command\": \"b\"},\n    \"m\": "
       "{\"command\": \"m\"},\n    \"docs\": {\"command\": \"x\"}, \"z\": {\"command\": \"z\"}\n  }\n}\n",
       "a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held in memory, starting with no entries. Both plans must use this one store: `planOff` adds
    // its entry to it, and the second plan checks its orders against what the first one parked.
    ParkOutside::PlannedStore store("/parked/cursor.json", {});
    const auto first = ParkOutside::planOff(c.text, "Cursor", "/c.json", "mcpServers", c.first, store);
    ASSERT_TRUE(first) << first.error().reason;
    EXPECT_EQ(first->note, std::nullopt);
    // Planned on the text the first plan gave back, as if that had been written to the file.
    const auto docs = ParkOutside::planOff(first->text, "Cursor", "/c.json", "mcpServers", "docs", store);
    if (c.refusedAt) {
      ASSERT_FALSE(docs);
      EXPECT_EQ(docs.error(), ServerSwitch::SwitchError::refused(
                                  {EditRefusal::Kind::notUndoneInOrder, "docs", *c.refusedAt}));
      continue;
    }
    ASSERT_TRUE(docs) << docs.error().reason;
    EXPECT_EQ(docs->note, std::nullopt);
  }
}

// Of more parked entries than every order is tried for, a fixed sample of orders is: they still
// come back, and an order that would not give the file back is still found where every one fails.
TEST(ParkOutside, MoreServersThanEveryOrderIsTriedForComeBackAsTheyStood) {
  std::string text = "{\n  \"mcpServers\": {\n";
  for (int i = 0; i < 8; ++i) {
    text += "    // server " + std::to_string(i) + "\n    \"s" + std::to_string(i) +
            "\": {\"command\": \"x\"}" + (i % 2 == 0 ? " ," : " /* z */ ,") + "\n";
  }
  text += "    \"last\": {\"command\": \"x\"}\n  }\n}\n";
  ParkOutside::PlannedStore store("/parked/cursor.json", {});
  std::string now = text;
  // Seven go off and only s2 and s6 stay, so several parked servers are neighbours of each other,
  // such as s3, s4 and s5, or s7 and "last".
  for (const char* name : {"s3", "s0", "last", "s7", "s4", "s5", "s1"}) {
    const auto off = ParkOutside::planOff(now, "Cursor", "/c.json", "mcpServers", name, store);
    ASSERT_TRUE(off) << name << ": " << off.error().reason;
    EXPECT_EQ(off->note, std::nullopt);
    now = off->text;
  }
  // Keeps the test honest: should the limit be raised to seven or more, every order would be tried
  // and the sample no longer tested. More servers would then have to be turned off here.
  EXPECT_GT(store.entries().size(), ParkOutside::detail::kEveryOrderUpTo);
  // Neither the order they went off in nor its reverse, so coming back cannot rest on undoing the
  // last step first.
  for (const char* name : {"s5", "last", "s0", "s1", "s7", "s3", "s4"}) {
    const auto on = ParkOutside::planOn(now, "Cursor", "/c.json", "mcpServers", name, store);
    ASSERT_TRUE(on) << name << ": " << on.error().reason;
    EXPECT_EQ(on->note, std::nullopt);
    now = on->text;
  }
  EXPECT_EQ(now, text);

  // What "a" left between its neighbours goes back only while "b" is back.
  std::string shared = "{\n  \"mcpServers\": {\n    \"a\": {}, \"b\": {},\n";
  for (int i = 0; i < 6; ++i) {
    shared += "    \"s" + std::to_string(i) + "\": {},\n";
  }
  shared += "    \"z\": {}\n  }\n}\n";
  ParkOutside::PlannedStore many("/parked/cursor.json", {});
  now = shared;
  // Six go off without a refusal, "a" among them while "b" is still in the file. "b" would be the
  // seventh, which the check above shows to be more than every order is tried for, so it is the
  // sample that has to find a failing order.
  for (const char* name : {"s0", "s1", "s2", "s3", "s4", "a"}) {
    const auto off = ParkOutside::planOff(now, "Cursor", "/c.json", "mcpServers", name, many);
    ASSERT_TRUE(off) << name << ": " << off.error().reason;
    now = off->text;
  }
  const auto b = ParkOutside::planOff(now, "Cursor", "/c.json", "mcpServers", "b", many);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().refusal->kind, EditRefusal::Kind::notUndoneInOrder);
}

/// The lines, each ended by a line feed.
std::string file(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text.append(line).push_back('\n');
  }
  return text;
}

// An agent that writes its file anew indents it its own way (four spaces, tabs): a server turned
// on again goes back indented as the file is now, each line at its level, and turning it off
// again gives that file back. In a file that was not indented anew it comes back as it stood.
TEST(ParkOutside, AServerGoesBackIndentedAsItsFileIsNow) {
  // Each case runs off, rewrite, on and off again through one store.
  struct Case {
    const char* name;
    std::string before; ///< the file the server went off from
    /// The file without it as its agent wrote it since; absent: as turning it off left it.
    std::optional<std::string> rewritten;
    std::string expected; ///< the file with the server back
    std::optional<std::string> note;
  };
  // "docs" stands at two levels and its members at three, with a comment above it, so that each of
  // these has to move to the new indentation.
  const std::string twoSpaces =
      file({"{", "  \"mcpServers\": {", "    \"a\": {", "      \"command\": \"a\"", "    },", "    // docs",
            "    \"docs\": {", "      \"command\": \"x\",", "      \"args\": [\"-y\"]", "    },",
            "    \"z\": {\"command\": \"z\"}", "  }", "}"});
  const std::string kept =
      "It goes back indented as it was when it was turned off: its file is indented otherwise now.";
  // Indentation is carried over by level: at two spaces a level, the six before "command" are
  // three levels, hence twelve spaces or three tabs. In the third case the line of three stray
  // spaces is no whole level of four, but it holds nothing else, so it is kept and the rest still
  // moves. In the fourth the 13 spaces before "args" are no whole number of levels, so the entire
  // entry keeps its old indentation, its first line included, and the note says so.
  const std::vector<Case> cases = {
      {"two spaces to four", twoSpaces,
       file({"{", "    \"mcpServers\": {", "        \"a\": {", "            \"command\": \"a\"", "        },",
             "        \"z\": {\"command\": \"z\"}", "    }", "}"}),
       file({"{", "    \"mcpServers\": {", "        \"a\": {", "            \"command\": \"a\"", "        },",
             "        // docs", "        \"docs\": {", "            \"command\": \"x\",",
             "            \"args\": [\"-y\"]", "        },", "        \"z\": {\"command\": \"z\"}", "    }",
             "}"}),
       std::nullopt},
      {"two spaces to tabs", twoSpaces,
       file({"{", "\t\"mcpServers\": {", "\t\t\"a\": {", "\t\t\t\"command\": \"a\"", "\t\t},",
             "\t\t\"z\": {\"command\": \"z\"}", "\t}", "}"}),
       file({"{", "\t\"mcpServers\": {", "\t\t\"a\": {", "\t\t\t\"command\": \"a\"", "\t\t},", "\t\t// docs",
             "\t\t\"docs\": {", "\t\t\t\"command\": \"x\",", "\t\t\t\"args\": [\"-y\"]", "\t\t},",
             "\t\t\"z\": {\"command\": \"z\"}", "\t}", "}"}),
       std::nullopt},
      {"four spaces to two, the server last, a blank line of stray spaces kept",
       file({"{", "    \"mcpServers\": {", "        \"a\": {},", "        \"docs\": {", "   ",
             "            \"command\": \"x\"", "        }", "    }", "}"}),
       file({"{", "  \"mcpServers\": {", "    \"a\": {}", "  }", "}"}),
       file({"{", "  \"mcpServers\": {", "    \"a\": {},", "    \"docs\": {", "   ",
             "      \"command\": \"x\"", "    }", "  }", "}"}),
       std::nullopt},
      {"a line aligned between levels stays as it was, and the preview says so",
       file({"{", "  \"mcpServers\": {", "    \"a\": {},", "    \"docs\": {\"command\": \"x\",",
             "             \"args\": []}", "  }", "}"}),
       file({"{", "    \"mcpServers\": {", "        \"a\": {}", "    }", "}"}),
       file({"{", "    \"mcpServers\": {", "        \"a\": {},", "    \"docs\": {\"command\": \"x\",",
             "             \"args\": []}", "    }", "}"}),
       kept},
      {"indented otherwise than its neighbours in a file not indented anew",
       file({"{", "  \"mcpServers\": {", "    \"a\": {},", "      \"docs\": {", "         \"command\": \"x\"",
             "      },", "    \"z\": {}", "  }", "}"}),
       std::nullopt,
       file({"{", "  \"mcpServers\": {", "    \"a\": {},", "      \"docs\": {", "         \"command\": \"x\"",
             "      },", "    \"z\": {}", "  }", "}"}),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParkOutside::PlannedStore store("/parked/cursor.json", {});
    const auto off = ParkOutside::planOff(c.before, "Cursor", "/c.json", "mcpServers", "docs", store);
    ASSERT_TRUE(off) << off.error().reason;
    EXPECT_EQ(off->note, std::nullopt);
    // Without a rewrite the server goes back into exactly the text that turning it off left.
    const std::string rewritten = c.rewritten.value_or(off->text);
    const auto on = ParkOutside::planOn(rewritten, "Cursor", "/c.json", "mcpServers", "docs", store);
    ASSERT_TRUE(on) << on.error().reason;
    EXPECT_EQ(on->text, c.expected);
    EXPECT_EQ(on->note, c.note);
    // Off again from there gives the rewritten file back, byte for byte.
    const auto again = ParkOutside::planOff(on->text, "Cursor", "/c.json", "mcpServers", "docs", store);
    ASSERT_TRUE(again) << again.error().reason;
    // This also holds for the entry that kept its old indentation: the cut takes out what was put
    // in, whether or not it matches the lines around it.
    EXPECT_EQ(again->text, rewritten);
  }
}

TEST_F(ParkOutsidePlans, TurningOnSaysWhatDoesNotComeBackAndRefusesAnEntryThatWouldReadOff) {
  // Saves a store with one handmade entry and plans from it as read back from disk, which allows
  // entries that `planOff` would not make from a file here. The save is checked with EXPECT
  // because ASSERT returns without a value and cannot stand in a lambda that returns one.
  const auto on = [&](const std::string& text, const ParkedStore::Entry& entry) {
    ParkedStore::Contents contents;
    // Must be the file that is planned for; a store that names another file is refused.
    contents.file = path;
    contents.servers["docs"] = entry;
    EXPECT_TRUE(ParkedStore::save(contents, "Cursor", parked));
    ParkOutside::PlannedStore store("Cursor", path, parked);
    return ParkOutside::planOn(text, "Cursor", path, "mcpServers", "docs", store);
  };
  // "a" now shares its line with the braces of the servers object, so an entry kept with lines of
  // its own has no such place to go back to.
  const std::string changed = "{\n  \"mcpServers\": {\"a\": {\"command\": \"a\"}}\n}\n";
  // The text that stood before the entry's value, its key included, and the text that stood after
  // it. Both hold a comment here, which decides the wording of the note.
  const ParkedStore::Lines commented{"    // docs\n    \"docs\": ", " // ours\n"};
  const auto lost = on(changed, {"{\"command\": \"x\"}", Place{"a", std::nullopt}, commented});
  ASSERT_TRUE(lost);
  // The value itself still comes back, after "a" as its place says, but with a plain ", " before
  // it and neither comment.
  EXPECT_EQ(lost->text,
            "{\n  \"mcpServers\": {\"a\": {\"command\": \"a\"}, \"docs\": {\"command\": \"x\"}}\n}\n");
  EXPECT_EQ(lost->note,
            "The comments that stood beside it do not come back: the lines around it changed since "
            "it was turned off.");
  // The same change around the entry, but its kept lines hold only blanks: no comment is lost, so
  // the note speaks of the spacing alone.
  const auto spaced =
      on(changed, {"{\"command\": \"x\"}", Place{"a", std::nullopt}, ParkedStore::Lines{"  ", "\n"}});
  ASSERT_TRUE(spaced);
  EXPECT_EQ(
      spaced->note,
      "It goes back with the spacing torvik writes: the lines around it changed since it was turned off.");
  // Stored by an older torvik, with no lines: nothing to say.
  const auto plain = on(changed, {"{\"command\": \"x\"}", Place{"a", std::nullopt}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->note, std::nullopt);

  // The entry's own text says "disabled": true. Put back as it is, the server would be in the file
  // and still read as off, so the plan is refused instead of reporting a switch that did nothing.
  const auto off = on(changed, {"{\"command\": \"x\", \"disabled\": true}", Place{"a", std::nullopt}});
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), ServerSwitch::SwitchError::refusedFor(
                             "its file would not read docs as on after this change, so it is left alone."));
}

} // namespace
} // namespace torvik::park_outside_test

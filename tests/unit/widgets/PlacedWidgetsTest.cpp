/*
 * Tests the list of placed widgets in two layers. PlacedWidgets is the list in memory, decoded
 * from and encoded to JSON, with its rules for adding, moving and removing. WidgetPlacements puts
 * that list in a file and keeps a login entry in step with it. The storage tests work inside a
 * TempHome and build a second store over the same paths to see what really reached the disk.
 */
#include "widgets/core/PlacedWidgets.h"

#include "support/TempHome.h"
#include "widgets/core/WidgetPlacements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::placed_widgets_test {
namespace {

using namespace torvik::test;

// Builds a widget for both adding and comparing. Left out coordinates stay nullopt, which means a
// widget without a position and differs from one placed at 0, 0.
PlacedWidget placedTestWidget(std::string id,
                              WidgetKind kind,
                              WidgetFamily family,
                              std::optional<int> x = std::nullopt,
                              std::optional<int> y = std::nullopt) {
  return {std::move(id), kind, family, x, y};
}

TEST(PlacedWidgets, KeepsWhatItKnowsAndWritesBackWhatItDoesNot) {
  // Three of these eight entries are usable: the first "a", "b" and "e". The others fail for
  // different reasons: a family that kind lacks, an unknown kind, an id already taken, no id, and
  // a value that is no object.
  const auto placed = PlacedWidgets::decode(R"({
    "later": {"keep": true},
    "widgets": [
      {"id": "a", "kind": "TorvikStatusWidget", "family": "systemSmall", "x": 10, "y": 20, "note": "mine"},
      {"id": "b", "kind": "TorvikAgentsWidget", "family": "systemMedium"},
      {"id": "c", "kind": "TorvikProblemsWidget", "family": "systemSmall"},
      {"id": "d", "kind": "TorvikLaterWidget", "family": "systemSmall"},
      {"id": "a", "kind": "TorvikAgentsWidget", "family": "systemSmall"},
      {"id": "e", "kind": "TorvikStatusWidget", "family": "systemSmall", "x": "10", "y": 20},
      {"kind": "TorvikStatusWidget", "family": "systemSmall"},
      42
    ]})");
  // Stops the test here on a wrong count, because the lines below index the list without a check.
  ASSERT_EQ(placed.widgets().size(), 3u);
  EXPECT_EQ(placed.widgets()[0],
            (placedTestWidget("a", WidgetKind::status, WidgetFamily::systemSmall, 10, 20)));
  EXPECT_EQ(placed.widgets()[1], (placedTestWidget("b", WidgetKind::agents, WidgetFamily::systemMedium)));
  EXPECT_EQ(placed.widgets()[2], (placedTestWidget("e", WidgetKind::status, WidgetFamily::systemSmall)))
      << "a position that is not one is dropped, the widget kept";

  // Writing puts the usable widgets first and the entries it could not use after them, in their
  // old order. So "c", third in the input, comes back at index 3 behind "a", "b" and "e", and 42
  // stays last at index 7.
  const auto written = nlohmann::json::parse(placed.encoded());
  EXPECT_EQ(written["later"], nlohmann::json::parse(R"({"keep": true})"));
  ASSERT_EQ(written["widgets"].size(), 8u) << written.dump();
  EXPECT_EQ(written["widgets"][3]["kind"], "TorvikProblemsWidget")
      << "no small problems widget, kept as it was";
  EXPECT_EQ(written["widgets"][7], 42);
  // A second decode must give the same widgets, so the kept entries, among them the second "a", do
  // not turn into widgets or push one out after a save.
  EXPECT_EQ(PlacedWidgets::decode(placed.encoded()).widgets(), placed.widgets());
}

TEST(PlacedWidgets, BrokenOrStrangeFilesGiveNoWidgets) {
  // Covers text that does not parse, valid JSON whose root is no object, and a "widgets" member
  // that is no array. Decoding must give an empty list for these instead of throwing.
  for (const char* text : {"", "{", "[]", "null", R"({"widgets": {}})", R"({"widgets": "all"})"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(PlacedWidgets::decode(text).widgets().empty());
  }
}

TEST(PlacedWidgets, AddRefusesAFamilyTheWidgetLacksAndATakenId) {
  PlacedWidgets placed;
  EXPECT_TRUE(placed.add(placedTestWidget("a", WidgetKind::agents, WidgetFamily::systemSmall)));
  // The id alone decides here: the kind differs from the widget already placed, and the add is
  // still refused.
  EXPECT_FALSE(placed.add(placedTestWidget("a", WidgetKind::status, WidgetFamily::systemSmall)));
  EXPECT_FALSE(placed.add(placedTestWidget("b", WidgetKind::problems, WidgetFamily::systemSmall)));
  EXPECT_FALSE(placed.add(placedTestWidget("", WidgetKind::status, WidgetFamily::systemSmall)));
  // Negative coordinates are valid, as a screen may lie left of or above the origin. The list
  // stores them as given and does not clamp them.
  EXPECT_TRUE(placed.move("a", -5, 7));
  EXPECT_FALSE(placed.move("nobody", 1, 1));
  EXPECT_EQ(placed.widgets().at(0).x, -5);
  EXPECT_TRUE(placed.remove("a"));
  // Removing the same id again reports false, so a caller can tell a change from a call that did
  // nothing.
  EXPECT_FALSE(placed.remove("a"));
}

TEST(WidgetPlacements, SavesEachChangeAndStartsAtLoginOnlyWhileAWidgetIsPlaced) {
  TempHome home;
  const Paths paths = home.paths();
  const std::filesystem::path executable = "/opt/torvik/bin/torvik-widgets";
  const auto file = WidgetPlacements::file(paths);
  const auto autostart = WidgetPlacements::autostartFile(paths);
  EXPECT_EQ(file, home.path() / ".config/torvik/widgets.json");
  EXPECT_EQ(autostart, home.path() / ".config/autostart/torvik-widgets.desktop");

  {
    // The inner scope ends this store before the next one is built, so what "again" holds can have
    // come only from the file.
    WidgetPlacements placements(paths, executable);
    EXPECT_TRUE(placements.widgets().empty());
    EXPECT_FALSE(std::filesystem::exists(autostart));
    ASSERT_TRUE(placements.add(placedTestWidget("one", WidgetKind::status, WidgetFamily::systemSmall)));
    ASSERT_TRUE(placements.add(placedTestWidget("two", WidgetKind::agents, WidgetFamily::systemMedium)));
    placements.move("two", 300, 40);
    EXPECT_FALSE(placements.lastError());
    // The search includes the line breaks and quotes, so it matches a whole Exec line and not a
    // part of a longer one.
    EXPECT_NE(home.read(".config/autostart/torvik-widgets.desktop")
                  .find("\nExec=\"" + executable.string() + "\"\n"),
              std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }

  WidgetPlacements again(paths, executable);
  ASSERT_EQ(again.widgets().size(), 2u);
  // Index 1 is "two", so this checks the saved position and also that the order of adding survives
  // the file.
  EXPECT_EQ(again.widgets()[1].x, 300);
  again.remove("one");
  // One widget is still placed, so the login entry has to stay until the second removal.
  EXPECT_TRUE(std::filesystem::exists(autostart));
  again.remove("two");
  EXPECT_FALSE(std::filesystem::exists(autostart)) << "removing the last widget removes the entry";
  // A third store shows that the emptied list was saved too; otherwise removed widgets would
  // return at the next start.
  EXPECT_TRUE(WidgetPlacements(paths, executable).widgets().empty());
}

// A start puts the login entry right, whatever left it wrong: an entry with no widget placed goes,
// one missing or naming another executable while widgets are placed is written.
TEST(WidgetPlacements, AStartPutsTheLoginEntryRight) {
  TempHome home;
  const Paths paths = home.paths();
  const std::filesystem::path executable = "/opt/torvik/bin/torvik-widgets";
  const auto autostart = WidgetPlacements::autostartFile(paths);
  const std::string entry = *WidgetPlacements::autostartText(executable);

  // The entry is put there before any store exists, so the constructor itself has to remove it.
  home.write(".config/autostart/torvik-widgets.desktop", entry);
  {
    WidgetPlacements placements(paths, executable);
    EXPECT_FALSE(placements.lastError());
    EXPECT_FALSE(std::filesystem::exists(autostart)) << "nothing placed, yet started at login";
    // This saved widget is what the loop below relies on: with nothing placed, the stores built
    // there would remove the entry instead of writing it.
    ASSERT_TRUE(placements.add(placedTestWidget("one", WidgetKind::status, WidgetFamily::systemSmall)));
  }
  // An empty text stands for a missing entry, and the other one names a different executable. The
  // entry is spoiled before the store is built, so its constructor alone must bring back the exact
  // text.
  for (const char* left : {"", "[Desktop Entry]\nExec=/old/place/torvik-widgets\n"}) {
    SCOPED_TRACE(left);
    if (*left == '\0') {
      std::filesystem::remove(autostart);
    } else {
      home.write(".config/autostart/torvik-widgets.desktop", left);
    }
    WidgetPlacements placements(paths, executable);
    EXPECT_EQ(home.read(".config/autostart/torvik-widgets.desktop"), entry);
  }
}

// The autostart entry follows XDG_CONFIG_HOME, where the desktop reads it; the placements stay
// with torvik's own preferences under the home folder.
TEST(WidgetPlacements, TheAutostartEntryFollowsTheConfigHome) {
  TempHome home;
  // The second argument is a config home apart from .config, so an entry written to the default
  // place would show up in the last check.
  const Paths paths(home.path(), (home.path() / "xdg-config").string());
  EXPECT_EQ(WidgetPlacements::autostartFile(paths),
            home.path() / "xdg-config/autostart/torvik-widgets.desktop");
  WidgetPlacements placements(paths, "/opt/torvik/bin/torvik-widgets");
  ASSERT_TRUE(placements.add(placedTestWidget("one", WidgetKind::status, WidgetFamily::systemSmall)));
  EXPECT_FALSE(placements.lastError());
  EXPECT_TRUE(std::filesystem::exists(home.path() / "xdg-config/autostart/torvik-widgets.desktop"));
  EXPECT_TRUE(std::filesystem::exists(home.path() / ".config/torvik/widgets.json"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/autostart"));
}

TEST(WidgetPlacements, AThrowAwayStoreTouchesNoFile) {
  TempHome home;
  // Built without paths or an executable, the store has nowhere to save, yet adding works as usual
  // in memory.
  WidgetPlacements placements;
  ASSERT_TRUE(placements.add(placedTestWidget("one", WidgetKind::status, WidgetFamily::systemSmall)));
  EXPECT_EQ(placements.widgets().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config"));
}

TEST(WidgetPlacements, ReportsAFileThatCannotBeWritten) {
  TempHome home;
  // A plain file where a folder is needed makes creating widgets.json fail, whatever rights the
  // test runs with.
  home.write(".config/torvik", "a file where the folder should be");
  WidgetPlacements placements(home.paths(), "/opt/torvik/bin/torvik-widgets");
  // The add still succeeds, as its result tells whether the list took the widget; the failed save
  // shows in lastError alone. No login entry may appear for a widget that was not saved.
  EXPECT_TRUE(placements.add(placedTestWidget("one", WidgetKind::status, WidgetFamily::systemSmall)));
  ASSERT_TRUE(placements.lastError());
  EXPECT_FALSE(std::filesystem::exists(WidgetPlacements::autostartFile(home.paths())));
}

} // namespace
} // namespace torvik::placed_widgets_test

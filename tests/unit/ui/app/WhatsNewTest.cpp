/*
 * Follows release notes from text to decision: parsing them into heading and bullet lines, reading
 * them from a folder by version, and choosing whether to show them. The choice rests on the last
 * seen version in the defaults, which shouldShow fills in on a first run and markEarlierRun fills
 * in for a migrated user. Defaults in memory and a temporary home keep the cases apart.
 */
#include "ui/app/WhatsNew.h"

#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::whats_new_test {
namespace {

using Line = WhatsNew::Line;
using Kind = WhatsNew::Line::Kind;
using AppPreferences::Keys::kWhatsNewLastSeenVersion;

TEST(WhatsNew, ParsesHeadingsAndBulletsAndSkipsSentences) {
  // A short line needs no "#" to become a heading: "1.2.0" does, and so does "-not a bullet",
  // whose dash has no space after it. Both sentences are dropped, even the one without a full
  // stop, and so is a "#" with no text. Outer spaces and tabs go, while the bold marks stay in the
  // text.
  const auto lines = WhatsNew::parse("## Faster checks\n"
                                     "\n"
                                     "- Checks run **six** at a time.\n"
                                     "  - indented bullet\t\n"
                                     "1.2.0\n"
                                     "This release makes checks faster.\n"
                                     "See [the notes](https://example.com) for more\n"
                                     "#\n"
                                     "###   Spaced   \n"
                                     "-not a bullet\n");
  EXPECT_EQ(lines, (std::vector<Line>{
                       {Kind::heading, "Faster checks"},
                       {Kind::bullet, "Checks run **six** at a time."},
                       {Kind::bullet, "indented bullet"},
                       {Kind::heading, "1.2.0"},
                       {Kind::heading, "Spaced"},
                       {Kind::heading, "-not a bullet"},
                   }));
}

TEST(WhatsNew, NotesAreReadFromTheVersionsFileWhenTheyHoldALine) {
  test::TempHome home;
  home.write("notes/2.0.md", "# New\n- A thing\n");
  home.write("notes/2.1.md", "Only sentences here.\nAnd here.\n");
  // The bytes 0xff and 0xfe never occur in UTF-8, so the notes are refused although the line
  // starts as a heading.
  home.write("notes/2.2.md", std::string("# Bad \xff\xfe bytes\n"));
  const QString folder = QString::fromStdString((home.path() / "notes").string());
  EXPECT_TRUE(WhatsNew::notes("2.0", folder));
  EXPECT_FALSE(WhatsNew::notes("2.1", folder)) << "sentences only count as no notes";
  EXPECT_FALSE(WhatsNew::notes("2.2", folder)) << "not UTF-8";
  EXPECT_FALSE(WhatsNew::notes("3.0", folder)) << "no file";
  // Joined to the folder, this would reach the existing 2.0.md, so the refusal comes from the
  // version's text and not from a missing file.
  EXPECT_FALSE(WhatsNew::notes("../notes/2.0", folder)) << "a version names no other file";
  EXPECT_FALSE(WhatsNew::notes("", folder));
}

TEST(WhatsNew, ShowsOnlyAfterAnUpdateWithNotes) {
  test::TempHome home;
  home.write("notes/2.0.md", "# New\n");
  const QString folder = QString::fromStdString((home.path() / "notes").string());
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::string version;
    bool shows;
    std::optional<std::string> storedAfter;
  };
  // Only the first run writes. After an update "1.0" stays stored even when the answer is true, so
  // a caller must not count on shouldShow to record the new version as seen.
  const Case cases[] = {
      {"first run stores the version and shows nothing", std::nullopt, "2.0", false, "2.0"},
      {"update with notes shows, storing nothing", "1.0", "2.0", true, "1.0"},
      {"update without notes shows nothing", "1.0", "3.0", false, "1.0"},
      {"the same version shows nothing", "2.0", "2.0", false, "2.0"},
      {"no running version shows nothing", "1.0", "", false, "1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDefaults defaults;
    if (c.stored) {
      defaults.set(kWhatsNewLastSeenVersion, *c.stored);
    }
    EXPECT_EQ(WhatsNew::shouldShow(defaults, c.version, folder), c.shows);
    // Read after the call above, because shouldShow itself may store the version.
    EXPECT_EQ(defaults.string(kWhatsNewLastSeenVersion), c.storedAfter);
  }
}

// The migration flag with no version stored gets "1.10.6", so a later check sees an update and not
// a first run. A version already stored wins, and without the flag nothing is written.
TEST(WhatsNew, AMigratedUserCountsAsUpdated) {
  MemoryDefaults migrated;
  migrated.set(AppPreferences::Keys::kMigratedFromQUABEL, true);
  WhatsNew::markEarlierRun(migrated);
  EXPECT_EQ(migrated.string(kWhatsNewLastSeenVersion), "1.10.6");

  MemoryDefaults seen;
  seen.set(AppPreferences::Keys::kMigratedFromQUABEL, true);
  seen.set(kWhatsNewLastSeenVersion, "2.0");
  WhatsNew::markEarlierRun(seen);
  EXPECT_EQ(seen.string(kWhatsNewLastSeenVersion), "2.0");

  MemoryDefaults fresh;
  WhatsNew::markEarlierRun(fresh);
  EXPECT_FALSE(fresh.contains(kWhatsNewLastSeenVersion));
}

} // namespace
} // namespace torvik::whats_new_test

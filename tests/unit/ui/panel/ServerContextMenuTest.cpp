/*
 * Checks that a server group, with nothing else but whether it is pinned, decides the entries of
 * its context menu and the look of its row. One helper builds a group with a single source in a
 * given state, and another flattens a menu to its titles, so that each case is a plain row in a
 * table. The row tests cover the badge, the colour role of the note, whether the group counts as
 * trouble, and the help text.
 */
#include "ui/panel/ServerContextMenu.h"

#include "ui/panel/ServerRowLook.h"

#include <gtest/gtest.h>

namespace torvik::server_context_menu_test {
namespace {

// The reason goes both into the source and into the issues of the group, so the two agree
// whichever one the code under test reads. An empty reason leaves both unset, which is not the
// same as a failure with an empty text.
ServerGroup make(HealthState state, const std::string& reason = {}) {
  ServerGroup g;
  g.name = "demo";
  g.state = state;
  GroupSource source;
  source.configID = "Code:demo";
  source.agent = "Code";
  source.label = "Code";
  source.state = state;
  if (!reason.empty()) {
    source.failureReason = reason;
    g.issues.push_back(ServerIssue{"Code", reason, ""});
  }
  g.sources.push_back(source);
  return g;
}

// A divider becomes "-" whatever its title, so its position is compared along with the entries.
std::vector<std::string> titles(const ServerGroup& group, bool pinned) {
  std::vector<std::string> titles;
  for (const auto& item : ServerContextMenu::items(group, pinned)) {
    titles.push_back(item.action == "separator" ? "-" : item.title);
  }
  return titles;
}

TEST(ServerContextMenu, ItemsFollowTheGroupAlone) {
  ServerGroup broken = make(HealthState::broken, "Non-zero exit (1)");
  ServerGroup pausedByUser = make(HealthState::paused);
  ServerGroup awaitingFile = make(HealthState::paused);
  // The state is the same as in the case above; this flag alone turns "Resume checks" into "Allow
  // this file".
  awaitingFile.sources.front().awaitingFileOK = true;
  ServerGroup differs = make(HealthState::healthy);
  differs.differs = {DiffNote{"Code", "npx a"}, DiffNote{"Cursor", "npx b"}};
  ServerGroup acknowledged = make(HealthState::healthy);
  // Only the acknowledged list is filled, not differs. The menu then offers to take the mark back
  // and no longer offers to ask an agent.
  acknowledged.acknowledgedDiffers = differs.differs;
  // Degraded with a reason, yet the menu has neither "Copy Errors" nor "Ask an Agent": a sign-in
  // held by the agent is not treated as an error.
  ServerGroup signedIn = make(HealthState::degraded, "Signed in by the agent: it keeps the token");
  ServerGroup off = make(HealthState::off);

  struct Case {
    const char* name;
    // A reference, so the groups above must outlive the table.
    const ServerGroup& group;
    bool pinned;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"broken",
       broken,
       false,
       {"Check again", "Pause checks", "Pin to top", "Hide this server", "-", "Copy Errors", "Ask an Agent"}},
      {"paused by the user", pausedByUser, true, {"Resume checks", "Unpin", "Hide this server"}},
      {"waiting for its file", awaitingFile, false, {"Allow this file", "Pin to top", "Hide this server"}},
      {"set up differently",
       differs,
       false,
       {"Check again", "Pause checks", "Pin to top", "Hide this server", "Mark as Intended", "-",
        "Ask an Agent"}},
      {"differences marked as intended",
       acknowledged,
       false,
       {"Check again", "Pause checks", "Pin to top", "Hide this server", "Unmark as Intended"}},
      {"signed in by the agent",
       signedIn,
       false,
       {"Check again", "Pause checks", "Pin to top", "Hide this server"}},
      {"turned off", off, false, {"Check again", "Pause checks", "Pin to top", "Hide this server"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(titles(c.group, c.pinned), c.titles);
  }
  // Every item but the divider names its symbol; the symbols come with the application.
  for (const auto& item : ServerContextMenu::items(broken, true)) {
    // Compares two truths, so it fails both for an entry without a symbol and for a divider that
    // has one.
    EXPECT_EQ(item.symbol.empty(), item.action == "separator") << item.title;
  }
}

TEST(ServerRowLook, BadgeReasonColourAndTroubleByState) {
  struct Case {
    const char* name;
    ServerGroup group;
    std::optional<std::string> badge;
    std::string_view noteRole;
    bool trouble;
  };
  // A healthy group that dropped a session has no badge but still counts as trouble, so trouble
  // cannot be read from the badge.
  ServerGroup lostSessions = make(HealthState::healthy);
  lostSessions.sessionDrops.push_back(SessionDrop{"/tmp/s", Date{}});
  // The reason splits the degraded state: a timeout stays "degraded" and is trouble, while an
  // unset variable or a sign-in by the agent shows as "needsApp" and is not.
  const Case cases[] = {
      {"healthy", make(HealthState::healthy), std::nullopt, "textTertiary", false},
      {"healthy, lost in a session", lostSessions, std::nullopt, "warnText", true},
      {"degraded", make(HealthState::degraded, "Timed out after 10s"), "degraded", "warnText", true},
      {"needs a variable", make(HealthState::degraded, "Uses ${TOKEN}, which is not set"), "needsApp",
       "textSecondary", false},
      {"signed in by the agent", make(HealthState::degraded, "Signed in by the agent"), "needsApp",
       "textSecondary", false},
      {"broken", make(HealthState::broken, "x"), "broken", "badText", true},
      {"needs its app", make(HealthState::needsApp), "needsApp", "textSecondary", false},
      {"paused", make(HealthState::paused), "paused", "textTertiary", false},
      {"off", make(HealthState::off), "off", "textTertiary", false},
      {"unknown", make(HealthState::unknown), "unknown", "textTertiary", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServerRowLook::badge(c.group), c.badge);
    EXPECT_EQ(ServerRowLook::noteRole(c.group), c.noteRole);
    EXPECT_EQ(ServerRowLook::isTrouble(c.group), c.trouble);
  }
}

TEST(ServerRowLook, CountsHelpAndUsedBy) {
  ServerGroup g = make(HealthState::broken);
  // The second source is a copy that differs only in its agent. The agent "Code" is shown as
  // "Claude Code", while "Cursor" is shown as it is.
  g.sources.push_back(g.sources.front());
  g.sources.back().agent = "Cursor";
  EXPECT_TRUE(ServerRowLook::noTools(g));
  EXPECT_EQ(ServerRowLook::usedBy(g), "Used by Claude Code, Cursor");
  // Without tools the counts text is dropped for a fixed sentence. In the next case the counts are
  // empty and leave no blank line before "extra".
  EXPECT_EQ(ServerRowLook::countsHelp(true, "ignored", ServerRowLook::usedBy(g)),
            "No tools: it never answered\nUsed by Claude Code, Cursor");
  EXPECT_EQ(ServerRowLook::countsHelp(false, "", std::string("extra")), "extra");
  EXPECT_EQ(ServerRowLook::countsHelp(false, "3 tools", std::nullopt), "3 tools");
  EXPECT_EQ(ServerRowLook::usedBy(ServerGroup{}), std::nullopt);
  g.tools.push_back(MCPToolInfo{"a", ""});
  EXPECT_FALSE(ServerRowLook::noTools(g));
  // Spaces and tabs go, line breaks stay.
  EXPECT_EQ(ServerRowLook::trimSpaces(" \t a b\t "), "a b");
  // The line break also stops the trimming from each side, so one character is left of three.
  EXPECT_EQ(ServerRowLook::trimSpaces(" \n "), "\n");
}

} // namespace
} // namespace torvik::server_context_menu_test

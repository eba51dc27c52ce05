/*
 * Checks what the panel's view gets to see and what its requests lead to. A test fills a PanelView
 * and hands it to PanelBridge::setView(), then reads the rows and the view() map that the bridge
 * made of it. In the other direction perform() and paths() take strings from the view and turn
 * them into a PanelAction for the callback or a request to the desktop, which Kit records. The
 * EmptyStates tests need no bridge: they turn a PanelView straight into the texts shown when a
 * list is empty.
 */
#include "ui/panel/PanelBridge.h"

#include "model/ServerIcons.h"
#include "ui/base/QtText.h"
#include "ui/panel/EmptyStates.h"

#include <gtest/gtest.h>

namespace torvik::panel_bridge_test {
namespace {

// Holds a bridge and what it works with. Members are built in order and destroyed in reverse, so
// icons, desktop and performed have to stay above bridge to outlive it. The callback captures
// this, so a Kit must stay where it was built and not be copied or moved.
struct Kit {
  ServerIcons icons;
  /// The clipboard and the opener, recording what they are asked.
  struct Desktop final : Clipboard, DesktopOpener {
    QStringList copied;
    QStringList opened;
    QStringList shown;
    void setText(const std::string& text) override { copied.append(QString::fromStdString(text)); }
    void openURL(const std::string& url) override { opened.append(QString::fromStdString(url)); }
    // Shares its list with openURL(), so opened shows what was asked for but not which of the two
    // was called.
    void openFile(const std::string& path) override { opened.append(QString::fromStdString(path)); }
    void revealFile(const std::string& path) override { shown.append(QString::fromStdString(path)); }
  } desktop;
  std::vector<std::pair<PanelAction, std::string>> performed;
  PanelBridge bridge{QStringLiteral("/home/ana"), icons,
                     [this](PanelAction action, const std::string& argument) {
                       performed.emplace_back(action, argument);
                       // The 2 is there to be seen again as the result of perform(), which shows
                       // that the callback's answer is passed on.
                       return action == PanelAction::copyAllProblems ? 2 : 0;
                     },
                     desktop, desktop};
};

// Derives the address from the name, so Gmail gets Gmail.example.com. The last argument lists the
// projects in which the connector is switched off; by default there are none.
ClaudeConnector connector(const char* name, ClaudeConnector::State state, std::vector<std::string> off = {}) {
  return ClaudeConnector{name, std::string(name) + ".example.com", state, std::move(off)};
}

TEST(PanelBridge, ConnectorRowsWordTheirStateAndCalls) {
  struct Case {
    const char* name;
    ConnectorItem item;
    const char* mark;
    const char* trailing;
    bool trailingBad;
    const char* help;
  };
  // Trouble takes the place of the calls in trailing: Linear has 4 calls, but the row says that it
  // is not answering and leaves the number to help. Being switched off in a project turns the mark
  // to off even though the connector is connected. trailingBad is set for the failing connector,
  // not for the one that needs a sign-in.
  const Case cases[] = {
      {"connected with calls",
       {connector("Gmail", ClaudeConnector::State::connected), 23, UsageWindow::thirtyDays},
       "healthy",
       "23 calls",
       false,
       "Gmail, a Claude.ai connector. Claude Code says: connected.\n23 calls from Claude Code in 30 days."},
      {"connected, no calls",
       {connector("Gmail", ClaudeConnector::State::connected), 0, UsageWindow::thirtyDays},
       "healthy",
       "",
       false,
       "Gmail, a Claude.ai connector. Claude Code says: connected.\nNo calls from Claude Code in 30 days."},
      {"switched off in a project, all time",
       {connector("Canva", ClaudeConnector::State::connected, {"shop"}), 8, UsageWindow::allTime},
       "off",
       nullptr,
       false,
       "Canva, a Claude.ai connector. Claude Code says: connected, and switched off in a project.\n"
       "Switched off in: shop\n8 calls from Claude Code all time."},
      {"failing with calls",
       {connector("Linear", ClaudeConnector::State::failing), 4, UsageWindow::sevenDays},
       "broken",
       "Not answering",
       true,
       "Linear, a Claude.ai connector. Claude Code says: it could not connect.\n4 calls from Claude Code in "
       "7 days."},
      {"needs a sign-in, calls unknown",
       {connector("Drive", ClaudeConnector::State::needsSignIn), std::nullopt, UsageWindow::off},
       "degraded",
       "Needs sign-in",
       false,
       "Drive, a Claude.ai connector. Claude Code says: it needs a sign-in."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kit kit;
    PanelView view;
    view.includeClaudeConnectors = true;
    view.connectors = {c.item};
    kit.bridge.setView(view);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(kit.bridge.connectorRows()->count(), 1);
    const QVariantMap row = kit.bridge.connectorRows()->rows().front();
    EXPECT_EQ(row.value(QStringLiteral("markState")).toString(), QString::fromLatin1(c.mark));
    // A nullptr leaves trailing unchecked for that case, while an empty string demands that it is
    // empty.
    if (c.trailing != nullptr) {
      EXPECT_EQ(row.value(QStringLiteral("trailing")).toString(), QString::fromUtf8(c.trailing));
    }
    EXPECT_EQ(row.value(QStringLiteral("trailingBad")).toBool(), c.trailingBad);
    // The help text has one line for the state, one for the projects if there are some, and one
    // for the calls. Zero calls still get their line; an unknown number, nullopt, gets none.
    EXPECT_EQ(row.value(QStringLiteral("help")).toString(), QString::fromUtf8(c.help));
  }
}

// One view is changed step by step and handed over again after each change, so later steps still
// hold what earlier ones set and their order matters.
TEST(PanelBridge, AccountSectionsFollowTheFilterAndThePreference) {
  Kit kit;
  PanelView view;
  view.includeClaudeConnectors = true;
  view.connectors = {{connector("Gmail", ClaudeConnector::State::connected), std::nullopt, UsageWindow::off},
                     {connector("Linear", ClaudeConnector::State::failing), std::nullopt, UsageWindow::off}};
  view.managedOnline = {
      ManagedOnlineItem{"chatgpt", "ChatGPT", "Opens its connector settings", {"notion", "canva"}}};
  kit.bridge.setView(view);
  EXPECT_TRUE(kit.bridge.view().value(QStringLiteral("showsClaude")).toBool());
  EXPECT_EQ(kit.bridge.connectorRows()->count(), 2);
  EXPECT_TRUE(kit.bridge.view().value(QStringLiteral("showsManaged")).toBool());
  // The names are joined with a comma and a space in the order given, not sorted.
  EXPECT_EQ(kit.bridge.managedOnlineRows()->rows().front().value(QStringLiteral("names")).toString(),
            QStringLiteral("notion, canva"));
  // The view has no note of its own yet, so the bridge supplies this one.
  EXPECT_TRUE(kit.bridge.view()
                  .value(QStringLiteral("connectorsNote"))
                  .toString()
                  .startsWith(QStringLiteral("Best effort. Needs Claude Code signed in")));

  // Only what needs the user: the failing connector, no online agents.
  view.filter = "problems";
  kit.bridge.setView(view);
  // Gmail is connected and drops out; Linear fails and stays.
  EXPECT_EQ(kit.bridge.connectorRows()->count(), 1);
  EXPECT_FALSE(kit.bridge.view().value(QStringLiteral("showsManaged")).toBool());
  // All connected: the whole section goes, note included, even with a note of the panel's.
  view.connectors.pop_back();
  // Linear was the last entry, so Gmail alone is left, and the filter leaves it out. The note must
  // not keep the section open here.
  view.connectorsNote = "This list is from 14:05.";
  kit.bridge.setView(view);
  EXPECT_FALSE(kit.bridge.view().value(QStringLiteral("showsClaude")).toBool());
  // With every filter, a saved list shows nothing while the preference is off.
  view.filter = "all";
  // Gmail is still in the list, so it is the preference alone that hides the section.
  view.includeClaudeConnectors = false;
  kit.bridge.setView(view);
  EXPECT_FALSE(kit.bridge.view().value(QStringLiteral("showsClaude")).toBool());
  // The note alone keeps the section under the filter all.
  view.includeClaudeConnectors = true;
  // The note set further up is still in the view and is now all that the section has to show.
  view.connectors.clear();
  kit.bridge.setView(view);
  EXPECT_TRUE(kit.bridge.view().value(QStringLiteral("showsClaude")).toBool());
  // A note from the view takes the place of the bridge's own text.
  EXPECT_EQ(kit.bridge.view().value(QStringLiteral("connectorsNote")).toString(),
            QStringLiteral("This list is from 14:05."));
  // A query of spaces and tabs keeps the sections; a line break does not.
  view.query = " \t";
  kit.bridge.setView(view);
  EXPECT_TRUE(kit.bridge.view().value(QStringLiteral("showsAccounts")).toBool());
  view.query = "\n";
  kit.bridge.setView(view);
  EXPECT_FALSE(kit.bridge.view().value(QStringLiteral("showsAccounts")).toBool());
}

TEST(PanelBridge, ActionsGoToThePanelAndOpeningAskedFirst) {
  Kit kit;
  EXPECT_EQ(kit.bridge.perform(QStringLiteral("copyAllProblems")), 2);
  kit.bridge.perform(QStringLiteral("checkAgain"), QStringLiteral("github"));
  // The view names an action by text. A name that matches no PanelAction stops in the bridge, so
  // two of the three calls reach the callback.
  kit.bridge.perform(QStringLiteral("noSuchAction"), QStringLiteral("x"));
  ASSERT_EQ(kit.performed.size(), 2u);
  EXPECT_EQ(kit.performed[1], std::make_pair(PanelAction::checkAgain, std::string("github")));

  // requestOpen() opens nothing, it just raises the question. confirmOpen() describes it, with the
  // last part of the path in the title, and is empty while no question is open.
  kit.bridge.paths()->requestOpen(QStringLiteral("/home/ana/.cursor/mcp.json"));
  EXPECT_EQ(kit.bridge.paths()->confirmOpen().value(QStringLiteral("title")).toString(),
            QStringLiteral("Open mcp.json?"));
  kit.bridge.paths()->answerOpen(false);
  EXPECT_TRUE(kit.bridge.paths()->confirmOpen().isEmpty());
  EXPECT_TRUE(kit.desktop.opened.isEmpty());
  // A second answer without a question opens nothing.
  kit.bridge.paths()->answerOpen(true);
  EXPECT_TRUE(kit.desktop.opened.isEmpty());
  // Yes opens the path asked about through the desktop's one opener; showing it reveals it there.
  kit.bridge.paths()->requestOpen(QStringLiteral("/home/ana/.cursor/mcp.json"));
  // The earlier no used up its question, which is why the path had to be asked about again before
  // this answer could count.
  kit.bridge.paths()->answerOpen(true);
  EXPECT_EQ(kit.desktop.opened, QStringList{QStringLiteral("/home/ana/.cursor/mcp.json")});
  EXPECT_TRUE(kit.bridge.paths()->confirmOpen().isEmpty());
  // Showing a file in its folder needs no question and is recorded in shown, not in opened.
  kit.bridge.paths()->revealPath(QStringLiteral("/home/ana/.codex/config.toml"));
  EXPECT_EQ(kit.desktop.shown, QStringList{QStringLiteral("/home/ana/.codex/config.toml")});

  kit.bridge.paths()->copyPaths({QStringLiteral("/a/one.json"), QStringLiteral("/b/two.toml")});
  // One path to a line, with no line break after the last.
  EXPECT_EQ(kit.desktop.copied.back(), QStringLiteral("/a/one.json\n/b/two.toml"));
  EXPECT_EQ(kit.bridge.paths()->shortPath(QStringLiteral("/home/ana/.codex/config.toml")),
            QStringLiteral("~/.codex/config.toml"));
  // Another home folder with a similar name is not shortened.
  EXPECT_EQ(kit.bridge.paths()->shortPath(QStringLiteral("/home/anna/x")), QStringLiteral("/home/anna/x"));
}

// A name that holds direction controls is shown without them, and what the view hands back for
// it still names the server, the agent and the file the core knows.
TEST(PanelBridge, NamesShownWithoutDirectionControlsStillNameWhatTheyShow) {
  Kit kit;
  // U+202E and U+2067 are invisible controls that change the direction in which text is shown.
  const std::string server = "docs\u202Eevil";
  const std::string path = "/home/ana/\u2067proj/.cursor/mcp.json";
  // text() gives the form without controls, docsevil. This bridge was never given a view, so it
  // can know the full name only because that text() call came before.
  kit.bridge.perform(QStringLiteral("select"), QtText::text(server));
  kit.bridge.perform(QStringLiteral("toggleAgent"), QtText::text(std::string("Cursor \u00B7 \u202Ework")));
  // The same letters that select turned back into the server's full name above. A query is no
  // name, so it has to pass unchanged.
  kit.bridge.perform(QStringLiteral("setQuery"), QStringLiteral("docsevil"));
  ASSERT_EQ(kit.performed.size(), 3u);
  EXPECT_EQ(kit.performed[0], std::make_pair(PanelAction::select, server));
  EXPECT_EQ(kit.performed[1],
            std::make_pair(PanelAction::toggleAgent, std::string("Cursor \u00B7 \u202Ework")));
  EXPECT_EQ(kit.performed[2], std::make_pair(PanelAction::setQuery, std::string("docsevil")))
      << "a typed query is what was typed";

  const QString shownPath = QtText::text(path);
  EXPECT_FALSE(shownPath.contains(QChar(0x2067)));
  // The path takes the same way back. Without it the desktop would be asked to show a file that
  // has a different name.
  kit.bridge.paths()->revealPath(shownPath);
  EXPECT_EQ(kit.desktop.shown, QStringList{QString::fromStdString(path)});
}

TEST(EmptyStates, AgentsTab) {
  PanelView view;
  EXPECT_EQ(EmptyStates::agents(view).title, "No agents found");
  view.query = " cur ";
  // The spaces around the query are kept inside the quotation marks.
  EXPECT_EQ(EmptyStates::agents(view).title, "Nothing matches \u201C cur \u201D");
  EXPECT_EQ(EmptyStates::agents(view).detail, "Search looks at agent names and the servers they declare.");
  // The servers tab with servers under the filter all has no detail.
  view.query.clear();
  // Both flags are set so that the list counts as having servers; the result is then the plain
  // title with the other three texts empty.
  view.hasGroups = view.anyVisible = true;
  EXPECT_EQ(EmptyStates::servers(view), (EmptyStates::EmptyState{"No servers", "", "", ""}));
}

// A search that finds nothing says so, with the query as typed; where the needs-you filter leaves
// out servers it finds, it says that instead, and offers them all. A screen reader is told the
// same when the search settles.
TEST(EmptyStates, ASearchThatFindsOnlyWhatTheFilterLeavesOutSaysSo) {
  const std::string nothing = "Nothing matches \u201Cgithub \u201D";
  const std::string filtered = "Nothing that needs you matches \u201Cgithub \u201D";
  const struct {
    const char* filter;
    int outside;
    // The four texts are the title, the detail, the label of the button that lifts the filter, and
    // what a screen reader is told. The last one joins title and detail with a full stop when the
    // filter hides matches, and is the title alone otherwise.
    EmptyStates::EmptyState expected;
  } cases[] = {
      {"all", 0, {nothing, "Search looks at server names, agents and tool names.", "", nothing}},
      {"problems", 0, {nothing, "Search looks at server names, agents and tool names.", "", nothing}},
      {"problems",
       1,
       {filtered, "1 server that matches is hidden by the filter.", "Show all servers",
        filtered + ". 1 server that matches is hidden by the filter."}},
      {"problems",
       3,
       {filtered, "3 servers that match are hidden by the filter.", "Show all servers",
        filtered + ". 3 servers that match are hidden by the filter."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.outside));
    PanelView view;
    // The same in each case, so that the filter and the number of hidden matches are all that
    // differs.
    view.hasGroups = view.anyVisible = true;
    view.filter = c.filter;
    view.query = "github ";
    // A number above 0 switches the wording: with 0 the filter problems gives the same texts as
    // all. The detail also has to agree in number, as in 1 server that matches is and 3 servers
    // that match are.
    view.matchesOutsideFilter = c.outside;
    EXPECT_EQ(EmptyStates::servers(view), c.expected);
  }
}

} // namespace
} // namespace torvik::panel_bridge_test

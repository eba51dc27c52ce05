// What a screen reader hears in the panel: each row one element whose name, description and
// states say what the row shows, texts parted by separators; the section headings, the fold, the
// notes and the empty states; rows scrolled out of the list are not shown; a server's icon names
// its server; nothing hidden without a name stands in the tree; the row the arrow keys select is
// heard taking the focus.
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::panel_screen_reader_view_test {
namespace {

// A copy of the values at one moment, so a state taken before a key press can still be checked
// after the element has changed.
struct Heard {
  QAccessible::Role role;
  QString name;
  QString description;
  QAccessible::State state;
};

// A null item or one without an accessible is recorded as a failure and yields an empty Heard,
// with no role and no texts, so the caller's checks go on instead of crashing.
Heard heard(QQuickItem* item) {
  QAccessibleInterface* accessible = accessibleOf(item);
  if (accessible == nullptr) {
    ADD_FAILURE() << "not accessible: " << (item ? item->objectName().toStdString() : "none");
    return {};
  }
  return {accessible->role(), accessible->text(QAccessible::Name), accessible->text(QAccessible::Description),
          accessible->state()};
}

/// The item of that name under the view's frame, or inside the named row.
QQuickItem* part(ViewHarness& view, const QString& row, const QString& name = {}) {
  // Names such as "agentHeader" or "emptyTitle" occur once in each row or list, so the row is
  // found first and the part is searched among its children. Without a part name the row itself is
  // returned; the result is null when either is missing, which callers must check.
  QQuickItem* found = view.item(row);
  return found != nullptr && !name.isEmpty() ? found->findChild<QQuickItem*>(name) : found;
}

TEST(PanelScreenReaderView, EachControlIsHeardAsItShows) {
  // Called before the first view is built, so that its items come up with accessibility already
  // on.
  activateAccessibility();
  DemoPanel servers;
  // The selection makes figma's row the one expected to be heard as selected in the table below;
  // the other server rows there must not be. Each DemoPanel here is declared before the view made
  // from it, so the view is destroyed first.
  servers.base().selectedName = "figma";
  servers.publish();
  auto serverView = panelHarness(servers, ColorScheme::Light);
  DemoPanel agents;
  agents.base().tab = "agents";
  // Goose has to be open for figma's row inside it to exist, and an open agent is what the table
  // expects to be heard as selected.
  agents.base().expandedAgent = "Goose";
  agents.publish();
  auto agentView = panelHarness(agents, ColorScheme::Light);
  // The first run's notes, on a desktop with a tray and on one without.
  DemoPanel notes;
  notes.base().showsUsageNote = true;
  notes.base().showsWelcome = true;
  notes.publish();
  auto notesView = panelHarness(notes, ColorScheme::Light);
  DemoPanel trayless;
  trayless.base().showsWelcome = true;
  trayless.bridge().setHasTray(false);
  trayless.publish();
  auto traylessView = panelHarness(trayless, ColorScheme::Light);
  // A short list, whose fold of turned-off servers shows.
  DemoPanel short_({group("github", HealthState::healthy, 8), group("sqlite", HealthState::off, 0, "Grok"),
                    group("puppeteer", HealthState::off, 0, "Goose")});
  // One server is on and two are off, which gives the fold its name in the table, "Turned off, 2
  // servers".
  auto shortView = panelHarness(short_, ColorScheme::Light);
  // A server whose sign-in its agent holds: its word and its reason say the same.
  const std::string signedIn =
      "Signed in by the agent: the agent holds this server's sign-in, so torvik can't check it "
      "(HTTP 401)";
  // The reason begins with the very words the row shows as its state. The expected "notion, Signed
  // in by the agent, Used by *" leaves no room for a second copy of them before "Used by", so a
  // repeat would fail the match.
  DemoPanel heldSignIn({group("notion", HealthState::degraded, 0, "Code", signedIn)});
  auto heldSignInView = panelHarness(heldSignIn, ColorScheme::Light);
  DemoPanel heldSignInAgents({group("notion", HealthState::degraded, 0, "Code", signedIn)});
  heldSignInAgents.base().tab = "agents";
  heldSignInAgents.base().expandedAgent = "Code";
  heldSignInAgents.publish();
  auto heldSignInAgentsView = panelHarness(heldSignInAgents, ColorScheme::Light);
  // Lists with nothing to list.
  DemoPanel noMatch;
  noMatch.base().query = "zzz";
  noMatch.publish();
  auto noMatchView = panelHarness(noMatch, ColorScheme::Light);
  DemoPanel noAgents(std::vector<ServerGroup>{});
  noAgents.base().tab = "agents";
  noAgents.base().firstPassDone = true;
  noAgents.publish();
  auto noAgentsView = panelHarness(noAgents, ColorScheme::Light);
  // The icons are built on their own, outside any row. The plain one is to be named by its server
  // alone, "stripe"; the badged one adds its word after a comma, "figma, Broken".
  ViewHarness icons(
      QStringLiteral("Row {\n"
                     " ServerIconView { objectName: \"plain\"; theme: frame.theme; iconKind: \"asset\";"
                     "  iconName: \"server-stripe\"; serverName: \"stripe\" }\n"
                     " ServerIconView { objectName: \"badged\"; theme: frame.theme; iconKind: \"fallback\";"
                     "  serverName: \"figma\"; badge: \"broken\"; word: \"Broken\" }\n"
                     "}"),
      QSize(60, 30));

  // With none, the loop still checks something: the element must be neither selected nor a folded,
  // expandable one.
  enum class State { none, selected, collapsed };
  struct Case {
    const char* control;
    // The lookup is a function so that it runs inside the loop, where a failure to find the item
    // is reported with the case's label.
    std::function<QQuickItem*()> item;
    QAccessible::Role role;
    const char* name; ///< ending in "*": a name that starts so
    const char* description;
    State state = State::none;
  };
  const Case cases[] = {
      {"a broken server's row, selected",
       [&] { return part(*serverView, QStringLiteral("serverRow:figma")); }, QAccessible::Button,
       "figma, Broken, No answer in 10 s, No tools: it never answered, Used by *", "", State::selected},
      {"a server's row with its counts",
       [&] { return part(*serverView, QStringLiteral("serverRow:stripe")); }, QAccessible::Button,
       "stripe, *, Set up differently in Cursor and Claude Desktop, 2 tools, Used by *", ""},
      {"a section's heading, with its count",
       [&] {
         return part(*serverView, QStringLiteral("sectionHeader:All servers"),
                     QStringLiteral("sectionTitle"));
       },
       QAccessible::Heading, "All servers *", ""},
      {"the fold of turned-off servers, folded",
       [&] { return part(*shortView, QStringLiteral("turnedOffFold")); }, QAccessible::Button,
       "Turned off, 2 servers", "", State::collapsed},
      {"an agent's row, open",
       [&] { return part(*agentView, QStringLiteral("agentRow:Goose"), QStringLiteral("agentHeader")); },
       QAccessible::Button, "Goose", "2 of 3 servers on, 1 turned off, 1 needs you", State::selected},
      {"a broken server's row inside its agent, with its mark's word",
       [&] { return part(*agentView, QStringLiteral("agentServerRow:figma")); }, QAccessible::Button,
       "figma, Broken, *", ""},
      {"a server's icon", [&] { return icons.item(QStringLiteral("plain")); }, QAccessible::Graphic, "stripe",
       ""},
      {"a server's icon with its badge", [&] { return icons.item(QStringLiteral("badged")); },
       QAccessible::Graphic, "figma, Broken", ""},
      {"the usage note's text", [&] { return part(*notesView, QStringLiteral("usageNoteText")); },
       QAccessible::StaticText,
       "The call counts beside servers come from your agents' chat history on this computer, read only here. "
       "To stop it, turn Usage counts off in Settings > General.",
       ""},
      {"the welcome by a tray", [&] { return part(*notesView, QStringLiteral("welcomeText")); },
       QAccessible::StaticText,
       "torvik checks the MCP servers your agents use. A red diamond is broken, an amber ring needs a look. "
       "Click the row to see why and what to do. It lives in the tray: click its icon to open this panel; "
       "right-click it, or use the gear below, for Settings and Quit.",
       ""},
      {"the welcome where no tray is", [&] { return part(*traylessView, QStringLiteral("welcomeText")); },
       QAccessible::StaticText,
       "torvik checks the MCP servers your agents use. A red diamond is broken, an amber ring needs a look. "
       "Click the row to see why and what to do. This desktop has no tray: the line at the bottom says "
       "how to open this panel again; use the gear below for Settings and Quit.",
       ""},
      {"a row whose word and reason say the same, saying it once",
       [&] { return part(*heldSignInView, QStringLiteral("serverRow:notion")); }, QAccessible::Button,
       "notion, Signed in by the agent, Used by *", ""},
      {"and inside its agent",
       [&] { return part(*heldSignInAgentsView, QStringLiteral("agentServerRow:notion")); },
       QAccessible::Button, "notion, Needs its app open, Signed in by the agent", ""},
      {"the usage note's links, by what they act on",
       [&] { return part(*notesView, QStringLiteral("usageTurnOff")); }, QAccessible::Link,
       "Turn off usage counts", "Turn usage counts off and hide this note"},
      {"", [&] { return part(*notesView, QStringLiteral("usageOK")); }, QAccessible::Link,
       "OK, keep usage counts", "Keep usage counts on and hide this note"},
      {"the welcome's link", [&] { return part(*notesView, QStringLiteral("welcomeOK")); }, QAccessible::Link,
       "OK, hide the welcome", "Hide this welcome"},
      {"an empty list's title",
       [&] { return part(*noMatchView, QStringLiteral("serversEmpty"), QStringLiteral("emptyTitle")); },
       QAccessible::StaticText, "Nothing matches \u201Czzz\u201D", ""},
      {"and its detail",
       [&] { return part(*noMatchView, QStringLiteral("serversEmpty"), QStringLiteral("emptyDetail")); },
       QAccessible::StaticText, "Search looks at server names, agents and tool names.", ""},
      {"the agents' empty list",
       [&] { return part(*noAgentsView, QStringLiteral("agentsEmpty"), QStringLiteral("emptyTitle")); },
       QAccessible::StaticText, "No agents found", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    QQuickItem* item = c.item();
    // Ends the whole test, not just this case, because the item is used right after; the cases
    // behind it are then not run.
    ASSERT_NE(item, nullptr);
    const Heard h = heard(item);
    EXPECT_EQ(h.role, c.role);
    const QString name = QString::fromUtf8(c.name);
    // Only a name ending in a star is treated as a pattern, and then stars inside it count too, as
    // in "stripe, *, Set up differently in ...". A star elsewhere in a name without one at the end
    // would be compared literally. The pattern has to cover the whole name, and by Qt's file path
    // rules a star does not match across a path separator.
    if (name.endsWith(QLatin1Char('*'))) {
      EXPECT_TRUE(
          QRegularExpression(QRegularExpression::wildcardToRegularExpression(name)).match(h.name).hasMatch())
          << h.name.toStdString();
    } else {
      EXPECT_EQ(h.name, name);
    }
    const QString description = QString::fromUtf8(c.description);
    // An empty expected description means that it is not checked, not that it must be empty. A
    // text without wildcards, such as "2 of 3 servers on, 1 turned off, 1 needs you", has to match
    // in full.
    EXPECT_TRUE(description.isEmpty() ||
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(description))
                    .match(h.description)
                    .hasMatch())
        << h.description.toStdString();
    // Texts run on with separators: a line break is read as nothing at all.
    EXPECT_FALSE(h.name.contains(QLatin1Char('\n')) || h.description.contains(QLatin1Char('\n')));
    EXPECT_FALSE(h.state.invisible);
    EXPECT_EQ(h.state.selected, c.state == State::selected);
    // The three flags are tested together, so a fold that claims to be both collapsed and expanded
    // fails. For the open Goose row the left side is false, which agrees with its expected state,
    // selected.
    EXPECT_EQ(h.state.expandable && h.state.collapsed && !h.state.expanded, c.state == State::collapsed);
  }
  for (ViewHarness* view : {serverView.get(), agentView.get(), notesView.get(), noMatchView.get()}) {
    // The findings are joined into one string and compared with an empty one, so a failure prints
    // each offending element by itself instead of a count.
    EXPECT_EQ(hiddenWithoutAName(view->window()).join(QLatin1Char('\n')).toStdString(), "");
  }
}

/// Every accessible of the window whose item lies inside `container`.
QList<QAccessibleInterface*> accessiblesInside(QQuickWindow& window, QQuickItem* container) {
  // The walk covers the window's whole accessible tree and picks elements by where their items lie
  // in the item tree, so one counts as inside however the accessible tree nests it. The container
  // itself is left out.
  QList<QAccessibleInterface*> found;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* accessible) {
    // Null for accessibles that are not items, such as the window's own; these are not collected,
    // but their children are still visited.
    auto* item = qobject_cast<QQuickItem*>(accessible->object());
    if (item != nullptr && item != container && container->isAncestorOf(item)) {
      found.append(accessible);
    }
    for (int i = 0; i < accessible->childCount(); ++i) {
      // A child may be null, so it is tested before the walk goes into it.
      if (QAccessibleInterface* child = accessible->child(i)) {
        walk(child);
      }
    }
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return found;
}

TEST(PanelScreenReaderView, WhatIsScrolledOutOfTheListIsNotShown) {
  activateAccessibility();
  DemoPanel demo;
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* list = view->item(QStringLiteral("serverList"));
  QQuickItem* figma = view->item(QStringLiteral("serverRow:figma"));
  // Shows that the row is heard before scrolling; otherwise its absence later would prove nothing.
  ASSERT_FALSE(heard(figma).state.invisible);
  // Scrolled to the end: the first rows lie under the overview tiles, out of the list's clip.
  list->setProperty("contentY", list->property("contentHeight").toReal() +
                                    list->property("originY").toReal() - list->height());
  // Measured in the list's coordinates, a bottom edge below 0 means that the row lies wholly above
  // the visible part. The row's item is still read here, so it has to stay alive once it is
  // scrolled out.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return rectIn(figma, list).bottom() < 0; }));
  // The item still exists, yet it must not be found among the window's buttons by its name. The
  // star stands for the rest of the row's text.
  EXPECT_EQ(findAccessible(view->window().contentItem(), QAccessible::Button, QStringLiteral("figma,*")),
            nullptr);
  // Accessible rectangles are in screen coordinates, so the list's and the rows' can be compared
  // directly, without rectIn.
  const QRect shownArea = accessibleOf(list)->rect();
  int shown = 0;
  for (QAccessibleInterface* accessible : accessiblesInside(view->window(), list)) {
    if (accessible->state().invisible) {
      continue;
    }
    ++shown;
    // Touching the area is enough, as a row cut by the list's edge is still partly shown.
    EXPECT_TRUE(shownArea.intersects(accessible->rect()))
        << accessible->text(QAccessible::Name).toStdString() << " is shown outside the list";
  }
  // Keeps the loop from passing on an empty list, where there would be nothing to check.
  EXPECT_GT(shown, 3);
}

TEST(PanelScreenReaderView, TheRowTheArrowsSelectIsHeardTakingTheFocus) {
  // Where the arrows leave the selection, a screen reader hears that row take the focus while the
  // list keeps the keyboard, as with Qt's own item views: the row Return opens.
  struct Case {
    const char* tab;
    std::vector<Qt::Key> keys;
  };
  const Case cases[] = {
      {"servers", {Qt::Key_Down}},
      {"servers", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}},
      {"agents", {Qt::Key_Down}},
      {"agents", {Qt::Key_Right, Qt::Key_Down}},
      {"agents", {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tab) + ", " + std::to_string(c.keys.size()) + " keys");
    // Made before the view in each case, so that nothing announced while the panel is built or
    // driven is missed.
    ScreenReaderListener listening;
    DemoPanel demo;
    demo.base().tab = c.tab;
    demo.publish();
    auto view = panelHarness(demo, ColorScheme::Light);
    // The window has to be active before keys are sent, as only then does an item in it have the
    // active focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
    for (const Qt::Key key : c.keys) {
      QTest::keyClick(&view->window(), key);
      // Lets the effects of one key be delivered before the next is sent, so that each key starts
      // from the selection the last one left.
      QCoreApplication::processEvents();
    }
    // The element of the selected row: a server's, an agent's server's, or an agent's header.
    const PanelView& now = demo.base();
    QQuickItem* row = nullptr;
    // The expected row comes from the state the keys led to and is not written in the table. A
    // selected server is taken before a selected agent, and the tab decides which kind of server
    // row to look for. With neither selected the row stays null and the wait fails.
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      if (now.selectedName) {
        const QString name = QString::fromStdString(*now.selectedName);
        row = view->find(
            (now.tab == "agents" ? QStringLiteral("agentServerRow:") : QStringLiteral("serverRow:")) + name);
      } else if (now.selectedAgent) {
        row = part(*view, QStringLiteral("agentRow:") + QString::fromStdString(*now.selectedAgent),
                   QStringLiteral("agentHeader"));
      }
      return row != nullptr;
    }));
    QAccessibleInterface* accessible = accessibleOf(row);
    ASSERT_NE(accessible, nullptr);
    // Several keys may announce several rows on the way, so only the last announcement is compared
    // with the row the selection ended on.
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return !listening.focusAnnounced().isEmpty() &&
             listening.focusAnnounced().last() == roleAndName(*accessible);
    })) << listening.focusAnnounced().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(accessible->state().focused);
    // Selected is required on the servers tab only: an agent's header is heard as selected when it
    // is open, so one that the arrows merely reached may be closed.
    EXPECT_TRUE(accessible->state().selected || now.tab == "agents");
    // The list kept the keyboard, and no other row says it has it.
    const QString keyboard = view->window().activeFocusItem()->objectName();
    EXPECT_EQ(keyboard, now.tab == "agents" ? QStringLiteral("agentList") : QStringLiteral("serverList"));
    int focusedRows = 0;
    // Goes through every item under the frame and counts the visible rows and headers that claim
    // the focus. The selected row was just seen to claim it, so a total of 1 leaves none for any
    // other.
    const std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
      for (QQuickItem* child : item->childItems()) {
        const QString name = child->objectName();
        if (child->isVisible() &&
            (name.startsWith(QStringLiteral("serverRow:")) ||
             name.startsWith(QStringLiteral("agentServerRow:")) || name == QStringLiteral("agentHeader"))) {
          focusedRows += accessibleOf(child)->state().focused ? 1 : 0;
        }
        count(child);
      }
    };
    count(view->frame());
    EXPECT_EQ(focusedRows, 1);
  }
}

// --- what a screen reader hears as folds open and the panel opens ---------------------------------

TEST(PanelScreenReaderView, AnAgentAndItsServersFoldAreHeardExpandingAndCollapsing) {
  // Right and Left on an agent, a screen reader's press on its header, and Space on its servers'
  // fold: each is heard as the fold's expanded state changing, and an open agent as selected.
  std::vector<ServerGroup> groups;
  // Seven servers for one agent are two more than the five shown before the fold, so Goose gets a
  // fold. Cursor, with a single server, is the agent opened and closed with the keys.
  for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf"}) {
    groups.push_back(group(name, HealthState::healthy, 2, "Goose"));
  }
  groups.push_back(group("stripe", HealthState::healthy, 2, "Cursor"));
  ScreenReaderListener listening;
  DemoPanel demo(groups);
  demo.base().tab = "agents";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
  QQuickItem* cursor = part(*view, QStringLiteral("agentRow:Cursor"), QStringLiteral("agentHeader"));
  QQuickItem* goose = part(*view, QStringLiteral("agentRow:Goose"), QStringLiteral("agentHeader"));
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(goose, nullptr);
  const Heard closed = heard(cursor);
  EXPECT_TRUE(closed.state.expandable && closed.state.collapsed && !closed.state.expanded);
  // Looks through everything heard so far, not just the latest entry, so a change that was already
  // heard once would be found again at once. The changes awaited here differ in their value or
  // their element, which keeps each wait meaningful.
  const auto hears = [&](const QString& change) {
    return ViewHarness::waitFor([&] { return listening.statesChanged().contains(change); });
  };
  // Taken while the agent is closed and compared after it has opened and closed again, so the
  // header's name must not depend on that state.
  const QString cursorSpoken = roleAndName(*accessibleOf(cursor));

  // No arrow is pressed first, so the test rests on Cursor being the agent that the keys act on
  // when the panel opens.
  QTest::keyClick(&view->window(), Qt::Key_Right);
  EXPECT_TRUE(hears(QStringLiteral("expanded 1 ") + cursorSpoken))
      << listening.statesChanged().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(hears(QStringLiteral("selected 1 ") + cursorSpoken));
  const Heard open = heard(cursor);
  EXPECT_TRUE(open.state.expandable && open.state.expanded && !open.state.collapsed && open.state.selected);
  QTest::keyClick(&view->window(), Qt::Key_Left);
  EXPECT_TRUE(hears(QStringLiteral("expanded 0 ") + cursorSpoken))
      << listening.statesChanged().join(QLatin1Char('\n')).toStdString();

  // A screen reader's press opens Goose, whose seven servers fold after five.
  ASSERT_TRUE(doAccessibleAction(goose));
  EXPECT_TRUE(hears(QStringLiteral("expanded 1 ") + roleAndName(*accessibleOf(goose))));
  QQuickItem* fold = nullptr;
  // The fold is searched in the whole view by a name that any agent could use. Only Goose is open
  // by now and has enough servers, and the visibility check passes over a fold that is merely
  // present.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    fold = view->find(QStringLiteral("serverFold"));
    return fold != nullptr && fold->isVisible();
  }));
  EXPECT_TRUE(heard(fold).state.collapsed);
  // Space goes to the item with the keyboard, which would otherwise be the list, so the fold is
  // given the focus first.
  fold->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(&view->window(), Qt::Key_Space);
  // The fold is named by its title, which says "Show less" once it is open.
  EXPECT_TRUE(hears(QStringLiteral("expanded 1 43|Show less")))
      << listening.statesChanged().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(heard(fold).state.expanded);
}

TEST(PanelScreenReaderView, OpeningThePanelGivesTheListTheKeyboardAndSaysItsNotes) {
  // The panel opens with the keyboard on the list of its tab, and a screen reader is told what
  // its notes and the window's line say; the notes' links say what they do.
  const QString noTray =
      QStringLiteral("No tray is available on this desktop: press the shortcut to open torvik.");
  struct Case {
    const char* name;
    std::string tab;
    bool welcome;
    bool usageNote;
    // Also decides the tray: an empty note means that the desktop has one, any other text that it
    // has none. The welcome's wording follows from that.
    QString windowNote;
    const char* list;
    std::vector<const char*> said; ///< parts of what is said, in order; none: nothing is said
  };
  const Case cases[] = {
      {"no notes", "agents", false, false, {}, "agentList", {}},
      {"the servers tab", "servers", false, false, {}, "serverList", {}},
      {"the first run's notes",
       "agents",
       true,
       true,
       {},
       "agentList",
       {"The call counts beside servers come from your agents' chat history", "torvik checks the MCP servers",
        "It lives in the tray"}},
      {"no tray",
       "agents",
       true,
       false,
       noTray,
       "agentList",
       {"torvik checks the MCP servers", "This desktop has no tray",
        "No tray is available on this desktop: press "
        "the shortcut to open torvik."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The announcement comes as the panel opens, so the listener has to exist before the view
    // does.
    ScreenReaderListener listening;
    DemoPanel demo;
    demo.base().tab = c.tab;
    demo.base().showsWelcome = c.welcome;
    demo.base().showsUsageNote = c.usageNote;
    demo.bridge().setHasTray(c.windowNote.isEmpty());
    demo.publish();
    // The note is put into a QML string literal as it stands, so a quotation mark or a backslash
    // in a case's text would break the snippet.
    auto view =
        panelHarness(demo, ColorScheme::Light, QStringLiteral("windowNote: \"%1\"").arg(c.windowNote));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
    // There may be no focus item yet while the window settles, so null is tested before its name
    // is read.
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      return view->window().activeFocusItem() != nullptr &&
             view->window().activeFocusItem()->objectName() == QLatin1String(c.list);
    }));
    const QString list = roleAndName(*accessibleOf(view->window().activeFocusItem()));
    // Holding the keyboard is not enough; the list must also have been announced as taking the
    // focus.
    EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.focusAnnounced().contains(list); }))
        << listening.focusAnnounced().join(QLatin1Char('\n')).toStdString();
    if (c.said.empty()) {
      // That nothing is said cannot be waited for, so the test allows a short fixed time for a
      // stray announcement and then expects none.
      QTest::qWait(50);
      EXPECT_EQ(listening.announced(), QStringList());
      continue;
    }
    // All notes are to arrive as a single announcement, one text in which the pieces are then
    // looked for.
    ASSERT_TRUE(ViewHarness::waitFor([&] { return listening.announced().size() == 1; }))
        << listening.announced().join(QLatin1Char('\n')).toStdString();
    const QString said = listening.announced().first();
    qsizetype at = 0;
    for (const char* piece : c.said) {
      // Each search starts where the last piece was found, which enforces the order: the usage
      // note's text before the welcome, and the window's line at the end. A missing piece gives -1
      // and fails, while the position stays where it was, so the later pieces are still checked.
      const qsizetype found = said.indexOf(QString::fromUtf8(piece), at);
      EXPECT_GE(found, at) << piece << " in " << said.toStdString();
      at = std::max(found, at);
    }
    EXPECT_FALSE(said.contains(QLatin1Char('\n')));
  }
  // What the notes' links do.
  DemoPanel notes;
  notes.base().showsWelcome = true;
  notes.base().showsUsageNote = true;
  notes.publish();
  auto view = panelHarness(notes, ColorScheme::Light);
  const std::pair<const char*, const char*> links[] = {
      {"welcomeOK", "Hide this welcome"},
      {"usageTurnOff", "Turn usage counts off and hide this note"},
      {"usageOK", "Keep usage counts on and hide this note"},
  };
  // The descriptions are compared exactly here, so a change of wording in the view has to be made
  // in this list and in the table of the first test.
  for (const auto& [link, description] : links) {
    SCOPED_TRACE(link);
    const Heard h = heard(view->item(QString::fromLatin1(link)));
    EXPECT_EQ(h.role, QAccessible::Link);
    EXPECT_EQ(h.description, QString::fromLatin1(description));
  }
}

// An open agent's config path copied with the keyboard on it says "Copied" for a moment, as the
// settings' and the card's paths do: its description, which a screen reader says of the focused
// control as it changes.
TEST(PanelScreenReaderView, ACopiedConfigPathSaysCopied) {
  ScreenReaderListener listening;
  DemoPanel demo;
  demo.base().tab = "agents";
  // The path line belongs to an open agent, so Code is expanded before the view is built.
  demo.base().expandedAgent = "Code";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
  const QString path = QStringLiteral("~/.claude.json");
  QQuickItem* line = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    line = view->find(QStringLiteral("pathLine:") + path);
    return line != nullptr && line->isVisible();
  }));
  // The changed description is said of the focused control, so the keyboard has to be on the line
  // before the copy.
  line->forceActiveFocus(Qt::TabFocusReason);
  // Everything told up to now is skipped below, so only what follows the copy can satisfy the
  // wait.
  const qsizetype from = listening.told().size();
  // The action is asked for by its name, unlike the plain press used on an agent's header.
  ASSERT_TRUE(doAccessibleAction(line, QStringLiteral("Copy Path")));
  EXPECT_EQ(demo.copied().size(), 1);
  // An entry names what changed, then the element by role number and name, then the new value, so
  // this one ends in "|~/.claude.json = Copied".
  const QString said = QStringLiteral("description ") + QString::number(QAccessible::Button) +
                       QLatin1Char('|') + path + QStringLiteral(" = Copied");
  EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.told().mid(from).contains(said); }))
      << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
  // heard() is called anew on each try, so the wait sees the description go empty again. A word
  // that stayed would make the wait run out and fail.
  EXPECT_TRUE(ViewHarness::waitFor([&] { return heard(line).description.isEmpty(); }))
      << "the word goes after a moment";
}

} // namespace
} // namespace torvik::test::panel_screen_reader_view_test

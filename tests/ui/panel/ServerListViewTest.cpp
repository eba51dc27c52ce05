/*
 * Drives a panel filled with demo server data and checks what its server list draws, speaks and
 * logs. A typical test fills a DemoPanel, builds a harness view on it, finds rows by object name
 * and reads their properties or sends mouse and key events. Changes made to the demo after the
 * view exists reach the list through publish(), and the list catches up later, so the tests poll
 * with waitFor before they compare. Clicks and keys come back as entries in the demo's log. Tests
 * that compare theme colours across kSchemes build a new view for each scheme.
 */
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"
#include "ui/base/ThemeColors.h"

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::server_list_view_test {
namespace {

QQuickItem* part(QQuickItem* row, const char* name) {
  // Passes a null row through as null, so nested lookups such as part(part(r, "icon"), "badge")
  // don't crash inside this helper. The search goes through all descendants, not just direct
  // children, and it finds invisible items too: a non-null result says nothing about whether the
  // part shows.
  return row != nullptr ? row->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

// Reads the colour through the property system, so it works on texts and rectangles alike, and
// turns it into a 32-bit value that can be compared with a theme colour's rgba(). The item must
// not be null.
QRgb colorOf(QQuickItem* item) {
  return item->property("color").value<QColor>().rgba();
}

QQuickItem* row(ViewHarness& view, const std::string& name) {
  // Gives null when the list has no such row. That is used on purpose: the turned-off test expects
  // null while the fold is closed, and the 300-server test treats null as "not in view".
  return view.find(QStringLiteral("serverRow:") + QString::fromStdString(name));
}

// Scrolls the server list so the item shows, then moves the pointer over it.
void hover(ViewHarness& view, QQuickItem* item) {
  // The row must already exist as an item. The pointer position is worked out after any scrolling,
  // because the scroll changes where the item lies in the frame.
  QQuickItem* list = view.item(QStringLiteral("serverList"));
  auto* content = list->property("contentItem").value<QQuickItem*>();
  const QRectF inList = rectIn(item, list);
  if (inList.top() < 0 || inList.bottom() > list->height()) {
    // Measured against the list's content item, y doesn't depend on the current scroll position,
    // so using it as contentY puts the item's top at the top edge of the list. Measured against
    // the list itself it would be off by the distance already scrolled.
    list->setProperty("contentY", rectIn(item, content).y());
    ViewHarness::waitFor([&] { return rectIn(item, list).top() >= 0; });
  }
  QTest::mouseMove(&view.window(), rectIn(item, view.frame()).center().toPoint());
}

// A group of `state` that the server list draws.
ServerGroup stateGroup(HealthState state, const std::string& reason = {}) {
  // The group is named after its state's raw value, which is how a test finds its row again:
  // row(view, rawValue(state)). Two groups of the same state would therefore share a name. A
  // broken group gets 0 tools and the others 3, and an empty reason becomes no reason at all.
  const std::string name = std::string(rawValue(state));
  return group(name, state, state == HealthState::broken ? 0 : 3, "Code",
               reason.empty() ? std::nullopt : std::optional<std::string>(reason));
}

TEST(ServerListView, DemoSectionsRowsAndColours) {
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo;
    auto view = panelHarness(demo, scheme);
    const ThemeColors theme = ThemeColors::resolve(scheme, false);
    // The header's object name keeps the section's own spelling, "Needs you", while its title is
    // drawn in capitals. A lookup by the drawn text would find nothing.
    EXPECT_EQ(textOf(part(view->item(QStringLiteral("sectionHeader:Needs you")), "title")),
              QStringLiteral("NEEDS YOU"));
    EXPECT_EQ(textOf(part(view->item(QStringLiteral("sectionHeader:Needs you")), "count")),
              QStringLiteral("4"));

    // A broken server that never answered.
    QQuickItem* figma = row(*view, "figma");
    ASSERT_NE(figma, nullptr);
    EXPECT_EQ(textOf(part(figma, "name")), QStringLiteral("figma"));
    EXPECT_EQ(textOf(part(figma, "counts")), QStringLiteral("No tools"));
    EXPECT_EQ(colorOf(part(figma, "counts")), theme.badText.rgba());
    EXPECT_EQ(colorOf(part(figma, "reason")), theme.badText.rgba());
    EXPECT_TRUE(part(figma, "counts")
                    ->property("help")
                    .toString()
                    .startsWith(QStringLiteral("No tools: it never answered\nUsed by ")));
    // The badge is looked up inside the icon, in two steps, so that a part with the same name
    // elsewhere in the row can't be taken for it.
    EXPECT_TRUE(part(part(figma, "icon"), "badge")->isVisible());
    EXPECT_EQ(part(part(figma, "icon"), "badge")->property("healthState").toString(),
              QStringLiteral("broken"));
    // The reason starts under the name.
    EXPECT_EQ(rectIn(part(figma, "reason"), view->frame()).x(),
              rectIn(part(figma, "name"), view->frame()).x());

    // A healthy server set up differently: no badge, the reason in the warning colour.
    QQuickItem* stripe = row(*view, "stripe");
    ASSERT_NE(stripe, nullptr);
    EXPECT_FALSE(part(part(stripe, "icon"), "badge")->isVisible());
    EXPECT_EQ(colorOf(part(stripe, "reason")), theme.warnText.rgba());

    // A quiet healthy server is one line, 36 points high, with its tools and hidden tools.
    QQuickItem* brave = row(*view, "brave-search");
    ASSERT_NE(brave, nullptr);
    EXPECT_FALSE(part(brave, "reason")->isVisible());
    EXPECT_EQ(brave->height(), 36);
    EXPECT_EQ(textOf(part(row(*view, "filesystem"), "counts")), QStringLiteral("2/3 tools"));
    // The counts are spoken whole; their tooltip tells only what the row does not say.
    QQuickItem* braveCounts = part(brave, "counts");
    // The help text is what the row shows, a line break, then the rest; the tip leaves out the
    // first line when the row already says it. For "filesystem" the row shows the short "2/3
    // tools", so the tip keeps its first line, "2 of 3 tools on, 1 hidden".
    EXPECT_TRUE(
        braveCounts->property("help").toString().startsWith(textOf(braveCounts) + QStringLiteral("\n")));
    EXPECT_TRUE(braveCounts->property("tip").toString().startsWith(QStringLiteral("Used by ")))
        << braveCounts->property("tip").toString().toStdString();
    EXPECT_TRUE(part(row(*view, "filesystem"), "counts")
                    ->property("tip")
                    .toString()
                    .startsWith(QStringLiteral("2 of 3 tools on, 1 hidden\nUsed by ")));
    view->saveShot(QStringLiteral("servers-demo"));
  }
}

TEST(ServerListView, TheCountsTipTellsWhatTheRowDoesNotSay) {
  for (const ColorScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    DemoPanel demo;
    auto view = panelHarness(demo, scheme);
    QQuickItem* counts = part(row(*view, "brave-search"), "counts");
    ASSERT_NE(counts, nullptr);
    // The pointer comes from elsewhere: the last view left it where the counts are.
    QTest::mouseMove(&view->window(), QPoint(1, 1));
    hover(*view, counts);
    QQuickItem* tip = shownToolTipText(*view);
    ASSERT_NE(tip, nullptr);
    const QString text = tip->property("text").toString();
    // The tip's text is read from the tool tip on screen, not from the counts' "tip" property, so
    // this also covers the way from hovering to the text shown.
    EXPECT_FALSE(text.contains(textOf(counts))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Used by "))) << text.toStdString();
    view->saveShot(QStringLiteral("servers-counts-tip"));
  }
}

TEST(ServerListView, EveryHealthStateHasItsBadgeReasonColourAndHoverButton) {
  struct Case {
    HealthState state;
    const char* reason;
    const char* badge; ///< empty: no badge
    const char* noteRole;
    bool trouble;
  };
  // Trouble, which brings the check button on hover, is set for degraded and broken alone. Having
  // a reason is not enough: needsApp has one too, but it is drawn in the secondary text colour and
  // offers no button.
  const Case cases[] = {
      {HealthState::unknown, "", "unknown", "textTertiary", false},
      {HealthState::healthy, "", "", "textTertiary", false},
      {HealthState::degraded, "Timed out after 10s", "degraded", "warnText", true},
      {HealthState::broken, "Non-zero exit (1)", "broken", "badText", true},
      {HealthState::selfManaged, "", "selfManaged", "textTertiary", false},
      {HealthState::paused, "", "paused", "textTertiary", false},
      {HealthState::needsApp, "Needs its app", "needsApp", "textSecondary", false},
      {HealthState::off, "", "off", "textTertiary", false},
  };
  for (const ColorScheme scheme : kSchemes) {
    std::vector<ServerGroup> groups;
    for (const Case& c : cases) {
      groups.push_back(stateGroup(c.state, c.reason));
    }
    // A degraded server waiting for a variable is quiet: the app badge, no button.
    groups.push_back(
        group("needs-variable", HealthState::degraded, 2, "Code", "Uses ${API_KEY}, which is not set"));
    DemoPanel demo(groups);
    // Without this the turned-off section stays folded and has no rows, so the lookup of the "off"
    // row below would give null and end the test. The publish that follows has to come after it.
    demo.showsTurnedOff = true;
    demo.publish();
    auto view = panelHarness(demo, scheme);
    const ThemeColors theme = ThemeColors::resolve(scheme, false);
    view->saveShot(QStringLiteral("servers-states"));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(rawValue(c.state)));
      QQuickItem* r = row(*view, std::string(rawValue(c.state)));
      ASSERT_NE(r, nullptr);
      // Whether the icon is marked (a row scrolled out of the list shows nothing at all).
      const bool marked = part(r, "icon")->property("marked").toBool();
      QQuickItem* badge = part(part(r, "icon"), "badge");
      // An empty badge name in the table stands for an unmarked icon, which is the healthy case.
      // The badge's state is compared only when the icon is marked.
      EXPECT_EQ(marked, std::string(c.badge) != "");
      if (marked) {
        EXPECT_EQ(badge->property("healthState").toString(), QString::fromLatin1(c.badge));
      }
      if (std::string(c.reason) != "") {
        // Turns the role's name from the table into the theme colour of that name, for example
        // "warnText" into theme.warnText. The names must match ThemeColors properties exactly: an
        // unknown one gives an invalid property, and the comparison would then be made with a
        // default colour instead of failing on the lookup.
        const QMetaProperty role =
            ThemeColors::staticMetaObject.property(ThemeColors::staticMetaObject.indexOfProperty(c.noteRole));
        EXPECT_EQ(colorOf(part(r, "reason")), role.readOnGadget(&theme).value<QColor>().rgba());
      }
      hover(*view, r);
      // The hover reaches the row through event handling, so the button and the highlight are read
      // only once the row itself reports it.
      ASSERT_TRUE(ViewHarness::waitFor([&] { return r->property("isHovered").toBool(); }));
      EXPECT_EQ(part(r, "checkButton")->isVisible(), c.trouble);
      EXPECT_EQ(colorOf(part(r, "background")), theme.rowHighlight.rgba());
    }
    // This row has the same state as the degraded case above, yet gets the needsApp badge, the
    // secondary colour and no button. The unset variable in its reason is what makes the
    // difference, so the state alone doesn't decide how a row looks.
    QQuickItem* quiet = row(*view, "needs-variable");
    EXPECT_EQ(part(part(quiet, "icon"), "badge")->property("healthState").toString(),
              QStringLiteral("needsApp"));
    EXPECT_EQ(colorOf(part(quiet, "reason")), theme.textSecondary.rgba());
    hover(*view, quiet);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return quiet->property("isHovered").toBool(); }));
    EXPECT_FALSE(part(quiet, "checkButton")->isVisible());
  }
}

TEST(ServerListView, TurnedOffFoldShowsAndHidesItsRows) {
  DemoPanel demo({group("github", HealthState::healthy, 8), group("sqlite", HealthState::off, 0, "Grok")});
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* fold = view->item(QStringLiteral("turnedOffFold"));
  EXPECT_EQ(textOf(part(fold, "title")), QStringLiteral("Turned off · 1"));
  EXPECT_EQ(part(fold, "chevron")->property("name").toString(), QStringLiteral("chevron.right"));
  // Accessible.name is an attached property, which a plain property() call can't reach.
  // QQmlProperty resolves it, and needs the item's QML context to know what "Accessible" means
  // there.
  EXPECT_EQ(QQmlProperty::read(fold, QStringLiteral("Accessible.name"), qmlContext(fold)).toString(),
            QStringLiteral("Turned off, 1 server"));
  EXPECT_EQ(row(*view, "sqlite"), nullptr);
  QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                    rectIn(part(fold, "foldButton"), view->frame()).center().toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return row(*view, "sqlite") != nullptr; }));
  EXPECT_TRUE(demo.log().contains(QStringLiteral("toggleTurnedOff:")));
  // The fold is looked up again after the click, so the check doesn't depend on the list having
  // kept the same item while its rows changed.
  fold = view->item(QStringLiteral("turnedOffFold"));
  EXPECT_EQ(part(fold, "chevron")->property("name").toString(), QStringLiteral("chevron.down"));
  view->saveShot(QStringLiteral("servers-turned-off-open"));

  // Two turned-off servers are spoken in the plural.
  demo.groups().push_back(group("puppeteer", HealthState::off, 0, "Goose"));
  demo.publish();
  // The update may replace the fold's item, so the condition finds it anew on each try and accepts
  // that it may be missing for a moment.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    QQuickItem* f = view->find(QStringLiteral("turnedOffFold"));
    return f != nullptr &&
           QQmlProperty::read(f, QStringLiteral("Accessible.name"), qmlContext(f)).toString() ==
               QStringLiteral("Turned off, 2 servers");
  }));
}

/// The list's elements as a screen reader walks them, "role|name", with their tops on screen.
std::vector<std::pair<QString, double>> readingOrder(QQuickItem* list) {
  // Walks the accessible children in index order, which is the order a screen reader follows, and
  // pairs each with its top on screen; comparing the two shows whether reading and drawing agree.
  // A list without an accessible interface gives an empty result, so callers check the size before
  // they trust the order.
  std::vector<std::pair<QString, double>> read;
  QAccessibleInterface* accessible = accessibleOf(list);
  for (int i = 0; accessible != nullptr && i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    read.emplace_back(roleAndName(*child), child->rect().top());
  }
  return read;
}

// Text for failure messages, one element per line. The tops are cut to whole numbers here, while
// the order check uses the full values.
std::string describe(const std::vector<std::pair<QString, double>>& read) {
  std::string text;
  for (const auto& [name, top] : read) {
    text += name.toStdString() + " at " + std::to_string(static_cast<int>(top)) + "\n";
  }
  return text;
}

// A server that comes to need the user takes a new section at the top of the list: a screen reader
// reads the list in the order it shows, that section first, whatever order the rows were made in.
// A server that moves within its section is read where it now stands, too.
TEST(ServerListView, AScreenReaderReadsTheRowsInTheOrderTheyShow) {
  DemoPanel demo({group("alpha", HealthState::healthy, 2), group("beta", HealthState::healthy, 1),
                  group("gamma", HealthState::healthy, 3)});
  demo.base().tab = "servers";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* list = view->item(QStringLiteral("serverList"));
  // Three healthy rows and their one section header make four elements. Waiting for them makes
  // sure that the first step changes a list that is fully laid out.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return readingOrder(list).size() == 4; }))
      << describe(readingOrder(list));

  // The steps build on each other: the second expects gamma to be broken already, which is why its
  // header counts 2. The indexes 2 and 0 refer to the demo's groups in the order given above, so
  // that order must stay as it is.
  const struct {
    const char* name;
    std::function<void()> change;
    const char* firstRead;
  } steps[] = {
      {"gamma breaks",
       [&] { demo.groups()[2] = group("gamma", HealthState::broken, 0, "Code", "Non-zero exit (1)"); },
       "Needs you 1"},
      {"alpha breaks too, and goes before gamma",
       [&] { demo.groups()[0] = group("alpha", HealthState::broken, 0, "Code", "Non-zero exit (1)"); },
       "Needs you 2"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    demo.publish();
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      const auto read = readingOrder(list);
      // The element is "role|name", and matching from the bar on compares the whole name without
      // fixing the role. The name joins the section's title and count, as in "Needs you 1".
      return !read.empty() &&
             read.front().first.endsWith(QLatin1Char('|') + QString::fromUtf8(step.firstRead));
    })) << describe(readingOrder(list));
    // The list makes the items of new rows as it lays them out, a frame later.
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      const auto read = readingOrder(list);
      // Both steps end with five elements: two headers and three rows. After the second step these
      // are the "Needs you" header, alpha, gamma, the other header and beta. The size is checked
      // along with the order, because a list still missing a row could be sorted as well.
      return read.size() == 5 && std::is_sorted(read.begin(), read.end(), [](const auto& a, const auto& b) {
               return a.second < b.second;
             });
    })) << describe(readingOrder(list));
  }
}

TEST(ServerListView, EmptyStatesInOrder) {
  struct Case {
    const char* name;
    std::vector<ServerGroup> groups;
    std::string query;
    std::string filter;
    bool anyVisible;
    bool firstPassDone;
    const char* title;
    const char* detail;
    const char* action;
  };
  const std::vector<ServerGroup> none;
  const std::vector<ServerGroup> one{group("github", HealthState::healthy, 3)};
  // Several conditions can hold at once, and the table fixes which message wins. With "git" and
  // the problems filter, the healthy "github" matches the query but is filtered out, so the text
  // speaks of the hidden match; with no query the same filter gives "Nothing needs you".
  const Case cases[] = {
      {"no-match", one, "  zzz ", "all", true, true, "Nothing matches \u201C  zzz \u201D",
       "Search looks at server names, agents and tool names.", ""},
      {"filter-hides-match", one, "git", "problems", true, true,
       "Nothing that needs you matches \u201Cgit\u201D", "1 server that matches is hidden by the filter.",
       "Show all servers"},
      {"nothing-needs-you", one, "", "problems", true, true, "Nothing needs you",
       "Every server answered normally.", "Show all servers"},
      {"all-hidden", one, "", "all", false, true, "All servers hidden",
       "Bring them back in Settings > Servers.", ""},
      {"none-found", none, "", "all", false, true, "No MCP servers found",
       "Configure servers in Claude Code, Claude Desktop, Cursor or another agent.", ""},
      {"looking", none, "", "all", false, false, "Looking for servers\u2026",
       "torvik is reading your agents' config files.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoPanel demo(c.groups);
    for (const ColorScheme scheme : kSchemes) {
      // Closing the previous panel emptied the query.
      demo.base().query = c.query;
      demo.base().filter = c.filter;
      demo.base().anyVisible = c.anyVisible;
      demo.base().firstPassDone = c.firstPassDone;
      // For "all-hidden" the demo starts with one group, which has to go, or the list would have a
      // row to draw and no empty state.
      if (!c.anyVisible) {
        demo.groups().clear();
      }
      demo.publish();
      auto view = panelHarness(demo, scheme);
      QQuickItem* empty = view->item(QStringLiteral("serversEmpty"));
      ASSERT_TRUE(empty->isVisible());
      EXPECT_EQ(textOf(part(empty, "emptyTitle")), QString::fromUtf8(c.title));
      EXPECT_EQ(textOf(part(empty, "emptyDetail")), QString::fromUtf8(c.detail));
      // The button is found even when it isn't shown, so its presence proves nothing. Its parent's
      // visibility tells whether an action is offered.
      EXPECT_EQ(part(empty, "emptyAction")->parentItem()->isVisible(), std::string(c.action) != "");
      view->saveShot(QStringLiteral("servers-empty-") + QString::fromLatin1(c.name));
      if (std::string(c.action) != "") {
        QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                          rectIn(part(empty, "emptyAction"), view->frame()).center().toPoint());
        EXPECT_TRUE(demo.log().contains(QStringLiteral("pickFilter:all")));
      }
    }
  }
}

std::vector<ServerGroup> manyServers(int count) {
  std::vector<ServerGroup> groups;
  for (int i = 0; i < count; ++i) {
    char name[32];
    // Padding to three digits keeps alphabetical and numeric order the same: "server-010" comes
    // after "server-002", where "server-10" would come before "server-2". That holds up to 1000
    // servers.
    std::snprintf(name, sizeof name, "server-%03d", i);
    groups.push_back(group(name, HealthState::healthy, i % 7));
  }
  return groups;
}

TEST(ServerListView, SelectingAFarRowScrollsJustEnoughToShowIt) {
  DemoPanel demo(manyServers(300));
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* list = view->item(QStringLiteral("serverList"));
  const auto inView = [&](const std::string& name) {
    QQuickItem* r = row(*view, name);
    if (r == nullptr) {
      return false;
    }
    // The rectangle is relative to the list, so 0 is its top edge and its height the bottom one.
    // Half a point on either side allows for rounding in the layout.
    const QRectF rect = rectIn(r, list);
    return rect.top() >= -0.5 && rect.bottom() <= list->height() + 0.5;
  };
  demo.base().selectedName = "server-250";
  demo.publish();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return inView("server-250"); }));
  // Just far enough: the row sits at the bottom edge.
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return std::abs(rectIn(row(*view, "server-250"), list).bottom() - list->height()) < 1; }));
  view->saveShot(QStringLiteral("servers-300"));
  // A row already in view does not move the list.
  const qreal contentY = list->property("contentY").toReal();
  demo.base().selectedName = "server-248";
  demo.publish();
  // Nothing is expected to happen, so there is no condition to wait for; the fixed wait gives an
  // unwanted scroll time to show. A waitFor on an unchanged contentY would succeed at once.
  QTest::qWait(200);
  EXPECT_EQ(list->property("contentY").toReal(), contentY);

  // The arrow keys go to the panel.
  const qsizetype before = demo.log().size();
  // The selection is at "server-248", so one press must lead to "server-249". This depends on the
  // selection published just above.
  QTest::keyClick(&view->window(), Qt::Key_Down);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.base().selectedName == "server-249"; }));
  EXPECT_GT(demo.log().size(), before);
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    QQuickItem* r = row(*view, "server-249");
    return r != nullptr && colorOf(part(r, "background")) == ThemeColors().rowSelected.rgba();
  }));
}

TEST(ServerListView, LongNamesAndReasonsInSeveralScriptsKeepTheCountsWhole) {
  const std::vector<std::string> names = {
      "a-very-long-server-name-that-goes-on-and-on-and-never-seems-to-end",
      "\u062E\u0627\u062F\u0645-\u0627\u0644\u0628\u062D\u062B-\u0627\u0644\u0637\u0648\u064A\u0644-"
      "\u062C\u062F\u0627-\u0644\u0644\u063A\u0627\u064A\u0629-\u0641\u064A-\u0647\u0630\u0627-"
      "\u0627\u0644\u0633\u0637\u0631",
      "\u975E\u5E38\u957F\u7684\u670D\u52A1\u5668\u540D\u79F0\u9700\u8981\u5728\u672B\u5C3E\u622A\u65AD\u663E"
      "\u793A"
      "\u975E\u5E38\u957F\u7684\u670D\u52A1\u5668",
      "\u0434\u043B\u0438\u043D\u043D\u043E\u0435-\u0438\u043C\u044F-"
      "\u0441\u0435\u0440\u0432\u0435\u0440\u0430-"
      "\u043A\u043E\u0442\u043E\u0440\u043E\u0435-\u043D\u0435-"
      "\u043F\u043E\u043C\u0435\u0449\u0430\u0435\u0442\u0441\u044F",
  };
  std::vector<ServerGroup> groups;
  for (const auto& name : names) {
    groups.push_back(
        group(name, HealthState::broken, 12, "Code",
              "Non-zero exit (1) \u2014 Error: " + name + " could not reach its upstream service"));
  }
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo(groups);
    auto view = panelHarness(demo, scheme);
    QQuickItem* list = view->item(QStringLiteral("serverList"));
    for (const auto& name : names) {
      QQuickItem* r = row(*view, name);
      ASSERT_NE(r, nullptr);
      QQuickItem* nameText = part(r, "name");
      QQuickItem* counts = part(r, "counts");
      // A name is never stretched beyond its natural width, so any squeeze falls on it and not on
      // the counts, which must keep theirs. Being cut short is required of the first name alone;
      // whether the others fit depends on the fonts.
      EXPECT_LE(nameText->width(), nameText->implicitWidth());
      if (name == names.front()) {
        EXPECT_LT(nameText->width(), nameText->implicitWidth());
      }
      EXPECT_GE(counts->width(), counts->implicitWidth());
      // The counts and the reason must end at least 8 points before the list's right edge; the 0.5
      // allows for rounding.
      EXPECT_LE(rectIn(counts, list).right(), list->width() - 8 + 0.5);
      EXPECT_LE(rectIn(nameText, list).right(), rectIn(counts, list).left());
      EXPECT_LE(rectIn(part(r, "reason"), list).right(), list->width() - 8 + 0.5);
      EXPECT_EQ(part(r, "reason")->property("lineCount").toInt(), 1);
    }
    view->saveShot(QStringLiteral("servers-long-names"));
  }
}

// A name the row cuts short is read whole in its tip; a name shown whole has none.
TEST(ServerListView, ANameCutShortShowsWholeInItsTip) {
  const std::string longName = "a-very-long-server-name-that-goes-on-and-on-and-never-seems-to-end";
  DemoPanel demo({group(longName, HealthState::healthy, 3), group("github", HealthState::healthy, 3)});
  auto view = panelHarness(demo, ColorScheme::Light);
  struct Case {
    std::string name;
    bool tip;
  };
  for (const Case& c : {Case{longName, true}, Case{"github", false}}) {
    SCOPED_TRACE(c.name);
    QQuickItem* r = row(*view, c.name);
    ASSERT_NE(r, nullptr);
    QQuickItem* nameText = part(r, "name");
    auto* tip = nameText->findChild<QObject*>(QStringLiteral("nameTip"));
    ASSERT_NE(tip, nullptr);
    // The spy must exist before the pointer moves, or a tip that opens quickly would go unnoticed.
    // Both rows have a tip object, so finding one doesn't mean that it shows.
    QSignalSpy opened(tip, SIGNAL(opened()));
    hover(*view, nameText);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return nameText->property("truncated").toBool() == c.tip; }));
    if (c.tip) {
      ASSERT_TRUE(ViewHarness::waitFor([&] { return opened.count() > 0; }));
      EXPECT_EQ(tip->property("text").toString().toStdString(), c.name);
      view->saveShot(QStringLiteral("servers-long-name-tip"));
    }
    EXPECT_EQ(tip->property("visible").toBool(), c.tip);
  }
}

TEST(ServerListView, ClickSelectsAndRightClickOpensTheServersMenu) {
  DemoPanel demo;
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* figma = row(*view, "figma");
  const QPoint at = rectIn(figma, view->frame()).center().toPoint();
  QTest::mouseClick(&view->window(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(demo.log().contains(QStringLiteral("select:figma")));

  QTest::mouseClick(&view->window(), Qt::RightButton, {}, at);
  QObject* menu = figma->findChild<QObject*>(QStringLiteral("serverMenu"));
  ASSERT_NE(menu, nullptr);
  // The items are read only after the menu has opened. A separator is recognised by its object
  // name and listed as "-", so the comparison covers its place too.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->property("opened").toBool(); }));
  QStringList titles;
  const int count = menu->property("count").toInt();
  for (int i = 0; i < count; ++i) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    titles.append(item->objectName() == QStringLiteral("menu:separator") ? QStringLiteral("-")
                                                                         : item->property("text").toString());
  }
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Check again"), QStringLiteral("Pause checks"),
                                 QStringLiteral("Pin to top"), QStringLiteral("Hide this server"),
                                 QStringLiteral("-"), QStringLiteral("Copy Errors"),
                                 QStringLiteral("Ask an Agent")}));
  view->saveShot(QStringLiteral("servers-menu"));
  // Copy Errors puts the server's error report on the clipboard.
  QQuickItem* copy = nullptr;
  // Index 5 counts the separator: Check again is 0, Hide this server 3, the separator 4 and Copy
  // Errors 5. An entry added before it shifts this number as well as the list of titles above.
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, copy), Q_ARG(int, 5));
  QMetaObject::invokeMethod(copy, "triggered");
  ASSERT_EQ(demo.copied().size(), 1);
  EXPECT_TRUE(demo.copied().front().contains(QStringLiteral("figma")));
}

TEST(ServerListView, UpdatesKeepTheHoveredRowsDelegate) {
  DemoPanel demo;
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* brave = row(*view, "brave-search");
  hover(*view, brave);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return brave->property("isHovered").toBool(); }));
  demo.checking.insert("brave-search");
  demo.pinned.insert("github");
  demo.publish();
  // This server is healthy and has no badge until it is being checked, so the badge showing proves
  // that the update has reached the row. Only then does comparing the item mean anything.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return part(part(brave, "icon"), "badge")->isVisible(); }));
  // Compares the pointers, not the contents: a row made anew would look the same but be another
  // item, and would have lost the hover that the user sees.
  EXPECT_EQ(row(*view, "brave-search"), brave);
  EXPECT_TRUE(brave->property("isHovered").toBool());
}

} // namespace
} // namespace torvik::test::server_list_view_test

#include "model/ServerIcons.h"
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"
#include "support/SteppedAnimations.h"
#include "ui/base/ThemeColors.h"
#include "ui/panel/PanelBridge.h"
#include "ui/panel/PanelPresenter.h"
#include "unit/panel/PanelTestKit.h"

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace torvik::test::agent_list_view_test {
namespace {

QQuickItem* part(QQuickItem* item, const char* name) {
  return item != nullptr ? item->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
}

QQuickItem* agent(ViewHarness& view, const char* label) {
  return view.find(QStringLiteral("agentRow:") + QString::fromUtf8(label));
}

// Every item of that name in the visual tree under `root`, popups on the window's overlay included
// when `root` is the window's content item.
void collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& found) {
  for (QQuickItem* child : root->childItems()) {
    if (child->objectName() == name) {
      found.append(child);
    }
    collect(child, name, found);
  }
}

QQuickItem* anywhere(ViewHarness& view, const char* name) {
  QList<QQuickItem*> found;
  collect(view.window().contentItem(), QString::fromLatin1(name), found);
  return found.isEmpty() ? nullptr : found.front();
}

void agentsTab(DemoPanel& demo) {
  demo.base().tab = "agents";
  demo.publish();
}

TEST(AgentListView, DemoAgentsWithOneOpen) {
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo;
    demo.connectors = {
        ClaudeConnector{"Linear", "mcp.linear.app", ClaudeConnector::State::failing, {}},
        ClaudeConnector{"Canva", "mcp.canva.com", ClaudeConnector::State::connected, {"shop"}},
        ClaudeConnector{"Gmail", "gmailmcp.googleapis.com", ClaudeConnector::State::connected, {}}};
    demo.base().includeClaudeConnectors = true;
    demo.base().managedOnline = {ManagedOnlineItem{
        "chatgpt", "ChatGPT", "Its servers are set up on chatgpt.com", {"notion", "canva"}}};
    demo.base().expandedAgent = "Cursor";
    agentsTab(demo);
    auto view = panelHarness(demo, scheme);
    const ThemeColors theme = ThemeColors::resolve(scheme, false);

    QQuickItem* code = agent(*view, "Code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(textOf(part(code, "name")), QStringLiteral("Claude Code"));
    EXPECT_EQ(part(code, "agentHeader")->height(), 36);
    EXPECT_EQ(textOf(part(code, "counts")), QStringLiteral("2 servers"));
    EXPECT_FALSE(part(code, "mark")->isVisible());
    EXPECT_EQ(part(code, "chevron")->rotation(), 0);

    // Goose has a broken server: the broken mark, its words as help.
    QQuickItem* goose = agent(*view, "Goose");
    ASSERT_NE(goose, nullptr);
    EXPECT_TRUE(part(goose, "mark")->isVisible());
    EXPECT_EQ(part(goose, "mark")->property("healthState").toString(), QStringLiteral("broken"));
    EXPECT_EQ(part(goose, "mark")->property("word").toString(), QStringLiteral("1 needs you"));

    // The open agent lists its servers, a rule and its config path.
    QQuickItem* cursor = agent(*view, "Cursor");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(part(cursor, "chevron")->rotation(), 90);
    EXPECT_EQ(part(cursor, "background")->property("color").value<QColor>().rgba(),
              theme.rowHighlight.rgba());
    for (const char* server : {"filesystem", "memory", "stripe"}) {
      SCOPED_TRACE(server);
      EXPECT_NE(view->find(QStringLiteral("agentServerRow:") + QString::fromLatin1(server)), nullptr);
    }
    QQuickItem* path = view->find(QStringLiteral("pathLine:~/.cursor/mcp.json"));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(textOf(part(path, "pathText")), QStringLiteral("~/.cursor/mcp.json"));
    EXPECT_EQ(textOf(part(view->item(QStringLiteral("agentServerRow:filesystem")), "counts")),
              QStringLiteral("2/3 tools"));
    view->saveShot(QStringLiteral("agents-demo"));

    // Further down: the account sections.
    QQuickItem* list = view->item(QStringLiteral("agentList"));
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    ASSERT_TRUE(
        ViewHarness::waitFor([&] { return view->find(QStringLiteral("connectorRow:Linear")) != nullptr; }));
    QQuickItem* linear = view->item(QStringLiteral("connectorRow:Linear"));
    EXPECT_EQ(textOf(part(linear, "trailing")), QStringLiteral("Not answering"));
    EXPECT_EQ(part(linear, "trailing")->property("color").value<QColor>().rgba(), theme.badText.rgba());
    EXPECT_EQ(textOf(part(view->item(QStringLiteral("claudeHeader")), "count")), QStringLiteral("3"));
    EXPECT_EQ(
        rectIn(view->item(QStringLiteral("connectorsNote")), view->item(QStringLiteral("claudeSection"))).x(),
        28);
    EXPECT_EQ(textOf(part(view->item(QStringLiteral("managedRow:ChatGPT")), "names")),
              QStringLiteral("notion, canva"));
    view->saveShot(QStringLiteral("agents-accounts"));
  }
}

TEST(AgentListView, ProblemsFilterDimsTheAgentsWithoutProblemsBelowOneLine) {
  DemoPanel demo;
  demo.base().filter = "problems";
  agentsTab(demo);
  auto view = panelHarness(demo, ColorScheme::Light);
  // Three with a broken server; Cursor and Claude Desktop set stripe up differently.
  const QStringList problemAgents{QStringLiteral("Goose"), QStringLiteral("Hermes"), QStringLiteral("Codex"),
                                  QStringLiteral("Cursor"), QStringLiteral("Claude Desktop")};
  int dividers = 0;
  for (const char* label : {"Code", "Cursor", "Grok", "Goose", "Hermes", "Claude Desktop", "Codex"}) {
    SCOPED_TRACE(label);
    QQuickItem* row = agent(*view, label);
    if (row == nullptr) {
      continue; // below the visible part of the list
    }
    const bool dimmed = !problemAgents.contains(QString::fromLatin1(label));
    EXPECT_EQ(row->opacity(), dimmed ? 0.45 : 1.0);
  }
  QList<QQuickItem*> lines;
  collect(view->item(QStringLiteral("agentList")), QStringLiteral("dimDivider"), lines);
  for (QQuickItem* line : lines) {
    dividers += line->isVisible() ? 1 : 0;
  }
  EXPECT_EQ(dividers, 1);
  view->saveShot(QStringLiteral("agents-problems"));

  // An open dimmed agent is drawn at full opacity.
  demo.base().expandedAgent = "Code";
  demo.publish();
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    QQuickItem* code = agent(*view, "Code");
    return code != nullptr && code->opacity() == 1.0;
  }));

  // An open agent with a problem lists it alone, and a line accounts for the servers left out.
  demo.base().expandedAgent = "Goose";
  demo.publish();
  QQuickItem* rest = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    rest = part(agent(*view, "Goose"), "restLine");
    return rest != nullptr && rest->isVisible() &&
           agent(*view, "Goose")->property("openFraction").toReal() == 1;
  }));
  EXPECT_EQ(textOf(rest), QStringLiteral("1 more, all fine, 1 off"));
  EXPECT_NE(findAccessible(view->window().contentItem(), QAccessible::StaticText, textOf(rest)), nullptr)
      << "a screen reader reads what is drawn";
  EXPECT_NE(view->find(QStringLiteral("agentServerRow:figma")), nullptr);
  EXPECT_EQ(view->find(QStringLiteral("agentServerRow:playwright")), nullptr);
  view->saveShot(QStringLiteral("agents-problems-open"));
}

// An agent that a check moves up the list (with the needs-you filter, agents with problems come
// first) is read by a screen reader where it now shows: the list's elements in the order of their
// places on screen.
TEST(AgentListView, AnAgentThatMovesUpIsReadWhereItShows) {
  DemoPanel demo({group("alpha", HealthState::healthy, 2, "Code"),
                  group("beta", HealthState::healthy, 1, "Cursor"),
                  group("gamma", HealthState::healthy, 3, "Goose")});
  demo.base().filter = "problems";
  agentsTab(demo);
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* list = view->item(QStringLiteral("agentList"));
  const auto read = [&] {
    std::vector<std::pair<QString, double>> found;
    QAccessibleInterface* accessible = accessibleOf(list);
    const QStringList agents{QStringLiteral("Claude Code"), QStringLiteral("Cursor"),
                             QStringLiteral("Goose")};
    for (int i = 0; accessible != nullptr && i < accessible->childCount(); ++i) {
      const QString name = accessible->child(i)->text(QAccessible::Name);
      if (agents.contains(name)) {
        found.emplace_back(name, accessible->child(i)->rect().top());
      }
    }
    return found;
  };
  const auto said = [&] {
    std::string text;
    for (const auto& [name, top] : read()) {
      text += name.toStdString() + " at " + std::to_string(static_cast<int>(top)) + "\n";
    }
    return text;
  };
  ASSERT_TRUE(ViewHarness::waitFor([&] { return read().size() == 3; })) << said();
  demo.groups()[2] = group("gamma", HealthState::broken, 0, "Goose", "Non-zero exit (1)");
  demo.publish();
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    const auto found = read();
    return found.size() == 3 && found.front().first == QStringLiteral("Goose") &&
           std::is_sorted(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
  })) << said();
}

TEST(AgentListView, ALongNameEndsInAnEllipsisAndTheMarkCountsAndChevronKeepTheirPlaces) {
  const std::string label = "Cursor \u00B7 northwind-warehouse-inventory-frontend-monorepo";
  DemoPanel demo({group("github", HealthState::broken, 2, label, "Exited with code 1"),
                  group("memory", HealthState::healthy, 1, "Code")});
  agentsTab(demo);
  for (const ColorScheme scheme : kSchemes) {
    auto view = panelHarness(demo, scheme);
    for (const std::string& agentLabel : {label, std::string("Code")}) {
      SCOPED_TRACE(agentLabel);
      QQuickItem* header = part(agent(*view, agentLabel.c_str()), "agentHeader");
      ASSERT_NE(header, nullptr);
      QQuickItem* name = part(header, "name");
      QQuickItem* mark = part(header, "mark");
      QQuickItem* counts = part(header, "counts");
      QQuickItem* chevron = part(header, "chevron");
      EXPECT_EQ(name->property("truncated").toBool(), agentLabel == label) << "only the long name is cut";
      // Right to left: the chevron inside the row's 8-point padding, the counts whole before it,
      // then the mark (when there is one), then the name.
      const QRectF chevronBox = rectIn(chevron, header);
      const QRectF countsBox = rectIn(counts, header);
      EXPECT_EQ(chevronBox.right(), header->width() - 8);
      EXPECT_GE(counts->width(), counts->implicitWidth());
      EXPECT_LE(countsBox.right(), chevronBox.left());
      qreal nameEnd = countsBox.left();
      if (mark->isVisible()) {
        const QRectF markBox = rectIn(mark, header);
        EXPECT_GE(mark->width(), mark->implicitWidth());
        EXPECT_LE(markBox.right(), countsBox.left());
        nameEnd = markBox.left();
      }
      EXPECT_GE(rectIn(name, header).left(), 8);
      EXPECT_LE(rectIn(name, header).right(), nameEnd);
    }
    EXPECT_TRUE(part(agent(*view, label.c_str()), "mark")->isVisible());
    view->saveShot(QStringLiteral("agents-long-name"));
  }
}

// Open, the fold shows the rest below itself: the five rows above it stay where they were.
TEST(AgentListView, FoldShowsFiveThenAllBelowItself) {
  for (const ColorScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    std::vector<ServerGroup> groups;
    for (int i = 0; i < 7; ++i) {
      groups.push_back(group("server-" + std::to_string(i), HealthState::healthy, 2, "Cursor"));
    }
    DemoPanel demo(groups);
    demo.base().expandedAgent = "Cursor";
    agentsTab(demo);
    auto view = panelHarness(demo, scheme);
    QQuickItem* fold = view->item(QStringLiteral("serverFold"));
    EXPECT_EQ(textOf(part(fold, "foldTitle")), QStringLiteral("+2 more"));
    EXPECT_EQ(fold->property("help").toString(), QStringLiteral("Show 2 more"));
    EXPECT_EQ(view->find(QStringLiteral("agentServerRow:server-5")), nullptr);
    // Where a server's row stands in its agent's row, which the list may scroll.
    const auto top = [&](int server) {
      QQuickItem* row = view->item(QStringLiteral("agentServerRow:server-") + QString::number(server));
      return row != nullptr ? rectIn(row, view->item(QStringLiteral("agentRow:Cursor"))).top() : -1.0;
    };
    const qreal fifthBefore = top(4);
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, rectIn(fold, view->frame()).center().toPoint());
    ASSERT_TRUE(ViewHarness::waitFor(
        [&] { return view->find(QStringLiteral("agentServerRow:server-6")) != nullptr; }));
    EXPECT_TRUE(demo.log().contains(QStringLiteral("toggleServerFold:Cursor")));
    fold = view->item(QStringLiteral("serverFold"));
    EXPECT_EQ(textOf(part(fold, "foldTitle")), QStringLiteral("Show less"));
    EXPECT_EQ(fold->property("help").toString(), QStringLiteral("Show only the first 5"));
    const qreal foldTop = rectIn(fold, view->item(QStringLiteral("agentRow:Cursor"))).top();
    EXPECT_NEAR(top(4), fifthBefore, 0.5);
    EXPECT_LT(top(4), foldTop);
    EXPECT_GT(top(5), foldTop);
    EXPECT_GT(top(6), top(5));
    view->saveShot(QStringLiteral("agents-fold-open"));
  }
}

// An agent with hundreds of servers, a hundred of them failing: open, with its fold open, it makes
// only the rows in or near the list's view, above the fold and below it, one below the other where
// they stand among all of them, in order and named for a screen reader. Scrolled, rows come and go,
// and come back where they stood; a selection far below (the arrows') brings its row into view;
// "Show less" lets the rows below the fold go.
TEST(AgentListView, AnOpenAgentMakesOnlyTheRowsNearTheView) {
  std::vector<ServerGroup> groups;
  for (int i = 0; i < 400; ++i) {
    const bool failing = i % 4 == 3;
    groups.push_back(group("server-" + std::to_string(i),
                           failing ? HealthState::broken : HealthState::healthy, 1, "Cursor",
                           failing ? std::optional<std::string>("Exited with code 1") : std::nullopt));
  }
  DemoPanel demo(groups);
  demo.base().expandedAgent = "Cursor";
  demo.expandedFold = {"Cursor"};
  agentsTab(demo);
  auto view = panelHarness(demo, ColorScheme::Light);
  struct Column {
    QQuickItem* item;
    KeyedListModel* rows;
  };
  const Column columns[] = {{view->item(QStringLiteral("keptServers")), demo.bridge().openAgentRows()},
                            {view->item(QStringLiteral("moreServers")), demo.bridge().moreAgentRows()}};
  ASSERT_EQ(columns[0].rows->count(), 100) << "the failing servers, above the fold";
  ASSERT_EQ(columns[1].rows->count(), 300);
  QQuickItem* list = view->item(QStringLiteral("agentList"));
  QQuickItem* cursor = agent(*view, "Cursor");
  const auto nameAt = [](const Column& column, int row) {
    return column.rows->get(row, QStringLiteral("name")).toString();
  };
  // The rows a column has made, each with its place among its rows, in the order it holds them.
  const auto made = [](const Column& column) {
    std::vector<std::pair<int, QQuickItem*>> found;
    for (QQuickItem* child : column.item->childItems()) {
      const QString name = child->objectName();
      if (name.startsWith(QStringLiteral("agentServerRow:"))) {
        found.emplace_back(column.rows->indexOf(QStringLiteral("server:") + name.mid(15)), child);
      }
    }
    return found;
  };
  const auto madeCount = [&] { return made(columns[0]).size() + made(columns[1]).size(); };
  // Scrolls the list as far as it goes up (0) or down (1), where it stays: a scroll of the list's
  // own (its agent opening) may still run.
  const auto scrollTo = [&](int end) {
    int stayed = 0;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
      const qreal target = end == 0 ? top
                                    : top + list->property("contentHeight").toReal() +
                                          list->property("topMargin").toReal() +
                                          list->property("bottomMargin").toReal() - list->height();
      if (list->property("contentY").toReal() == target) {
        return ++stayed == 3;
      }
      stayed = 0;
      list->setProperty("contentY", target);
      return false;
    }));
  };
  const auto shownInList = [&](QQuickItem* row) {
    const QRectF box = rectIn(row, list);
    return box.top() >= 0 && box.bottom() <= list->height();
  };
  // Each column's rows follow one another without a gap, named by their servers, as drawn.
  const auto placedInOrder = [&] {
    QSignalSpy drawn(&view->window(), &QQuickWindow::frameSwapped);
    view->window().update();
    ASSERT_TRUE(drawn.wait(5000));
    for (const Column& column : columns) {
      const auto found = made(column);
      for (std::size_t i = 0; i < found.size(); ++i) {
        const auto& [row, item] = found[i];
        const std::string name = item->objectName().toStdString();
        ASSERT_TRUE(row >= 0 && (i == 0 || row == found[i - 1].first + 1)) << "made out of order: " << name;
        if (i > 0) {
          QQuickItem* above = found[i - 1].second;
          EXPECT_DOUBLE_EQ(item->y(), above->y() + above->height() + 1) << name;
        }
        EXPECT_TRUE(accessibleOf(item)
                        ->text(QAccessible::Name)
                        .startsWith(nameAt(column, row) + QStringLiteral(", ")))
            << name;
      }
    }
  };
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !made(columns[0]).empty(); }));
  placedInOrder();
  EXPECT_EQ(made(columns[0]).front().first, 0);
  EXPECT_TRUE(made(columns[1]).empty()) << "the rows below the fold lie past the view";
  EXPECT_LT(madeCount(), 100u) << "rows made far beyond the view";
  EXPECT_GE(cursor->height(), 400 * 20.0) << "the agent's row is as tall as all its servers";
  const QRectF firstPlace = rectIn(made(columns[0]).front().second, cursor);

  // At the end of the list: its last rows are made, in view, and the first ones let go.
  scrollTo(1);
  QQuickItem* last = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    last = view->find(QStringLiteral("agentServerRow:") + nameAt(columns[1], 299));
    return last != nullptr && shownInList(last) && made(columns[0]).empty();
  }));
  placedInOrder();
  EXPECT_LT(madeCount(), 100u);
  // Back at the top, the first row stands where it stood.
  scrollTo(0);
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return !made(columns[0]).empty() && made(columns[0]).front().first == 0 && made(columns[1]).empty();
  }));
  EXPECT_EQ(rectIn(made(columns[0]).front().second, cursor), firstPlace);

  // A selection far below, as the arrows make it, brings its row into view, selected.
  demo.base().selectedName = nameAt(columns[1], 200).toStdString();
  demo.publish();
  QQuickItem* selected = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    selected = view->find(QStringLiteral("agentServerRow:") + nameAt(columns[1], 200));
    return selected != nullptr && shownInList(selected);
  }));
  EXPECT_TRUE(accessibleOf(selected)->state().selected);
  placedInOrder();
  view->saveShot(QStringLiteral("agents-many-servers-far-row"));

  // A check that finds a server below the fold failing moves it above the fold: the rows made
  // stay in order, where they stand.
  scrollTo(0);
  const std::string failed = nameAt(columns[1], 0).toStdString();
  for (ServerGroup& one : demo.groups()) {
    if (one.name == failed) {
      one = group(failed, HealthState::broken, 1, "Cursor", std::string("Exited with code 1"));
    }
  }
  demo.publish();
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    const auto kept = made(columns[0]);
    return columns[0].rows->count() == 101 && !kept.empty() && kept.front().first == 0;
  }));
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return view->find(QStringLiteral("agentServerRow:") + QString::fromStdString(failed)); }));
  placedInOrder();

  // "Show less" lets every row below the fold go.
  QQuickItem* fold = view->item(QStringLiteral("serverFold"));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    const qreal top = rectIn(fold, list).top();
    if (top > list->height() - fold->height()) {
      list->setProperty("contentY", list->property("contentY").toReal() + top - 100);
    }
    return shownInList(fold);
  }));
  QTest::mouseClick(&view->window(), Qt::LeftButton, {}, rectIn(fold, view->frame()).center().toPoint());
  EXPECT_TRUE(
      ViewHarness::waitFor([&] { return made(columns[1]).empty() && columns[1].rows->count() == 0; }));
  EXPECT_EQ(textOf(part(view->item(QStringLiteral("serverFold")), "foldTitle")), QStringLiteral("+299 more"));
}

TEST(AgentListView, HeaderClicksAndMenus) {
  DemoPanel demo;
  agentsTab(demo);
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* goose = agent(*view, "Goose");
  ASSERT_NE(goose, nullptr);
  QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                    rectIn(part(goose, "agentHeader"), view->frame()).center().toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.base().expandedAgent == "Goose"; }));
  EXPECT_TRUE(demo.log().contains(QStringLiteral("toggleAgent:Goose")));

  // One config path: the path items inline; problems first.
  QObject* menu = nullptr;
  QVariant built;
  QMetaObject::invokeMethod(goose, "buildMenu", Q_RETURN_ARG(QVariant, built));
  menu = built.value<QObject*>();
  ASSERT_NE(menu, nullptr);
  QStringList titles;
  for (int i = 0; i < menu->property("count").toInt(); ++i) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
    titles.append(item->property("text").toString());
  }
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Copy All Problems"), QString(),
                                 QStringLiteral("Show in File Manager"), QStringLiteral("Copy Path"),
                                 QString(), QStringLiteral("Open Config")}));

  // A path line's plain click does nothing; its menu asks before opening.
  QQuickItem* path = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    path = view->find(QStringLiteral("pathLine:~/.config/goose/config.yaml"));
    return path != nullptr && goose->property("openFraction").toReal() == 1; // opened all the way
  }));
  // The list places its rows when the window is next polished, which a busy machine may not have
  // reached yet: a drawing polishes first, so the click lands where the row is drawn.
  view->grab();
  const qsizetype before = demo.log().size();
  QTest::mouseClick(&view->window(), Qt::LeftButton, {}, rectIn(path, view->frame()).center().toPoint());
  EXPECT_EQ(demo.log().size(), before) << demo.log().join(QLatin1Char(' ')).toStdString();
  demo.bridge().paths()->requestOpen(QStringLiteral("~/.config/goose/config.yaml"));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    QQuickItem* title = anywhere(*view, "confirmTitle");
    return title != nullptr && title->isVisible();
  }));
  EXPECT_EQ(textOf(anywhere(*view, "confirmTitle")), QStringLiteral("Open config.yaml?"));
  view->saveShot(QStringLiteral("agents-confirm-open"));
  // Return answers Cancel.
  QTest::keyClick(&view->window(), Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.bridge().paths()->confirmOpen().isEmpty(); }));
  EXPECT_TRUE(demo.opened().isEmpty());
}

TEST(AgentListView, AnAgentOpensAndClosesWithItsAnimation) {
  DemoPanel demo;
  agentsTab(demo);
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* goose = agent(*view, "Goose");
  ASSERT_NE(goose, nullptr);
  const qreal closed = goose->height();
  EXPECT_EQ(closed, 36);

  // Every height and chevron angle the row passes through on its way to `done`, frame by frame on
  // a clock of the test's own, so that a busy machine skips no frame.
  SteppedAnimations clock;
  const auto follow = [&](const std::function<bool()>& done) {
    std::set<qreal> heights;
    std::set<qreal> angles;
    for (int frame = 0; frame < 600 && !done(); ++frame) {
      clock.step(16);
      heights.insert(goose->height());
      angles.insert(part(goose, "chevron")->rotation());
    }
    EXPECT_TRUE(done());
    return std::pair(heights, angles);
  };
  demo.bridge().perform(QStringLiteral("toggleAgent"), QStringLiteral("Goose"));
  // Its open part is made at once, before the row has grown: clipped, it lies over no row below.
  ASSERT_TRUE(part(goose, "openPart")->property("active").toBool());
  EXPECT_EQ(goose->height(), closed);
  EXPECT_TRUE(goose->clip());
  const auto [opening, turning] = follow([&] { return part(goose, "chevron")->rotation() == 90; });
  const qreal open = goose->height();
  EXPECT_GT(open, closed + 30) << "its servers and config path show";
  EXPECT_TRUE(std::any_of(opening.begin(), opening.end(), [&](qreal h) { return h > closed && h < open; }))
      << "the row grows, it does not jump";
  EXPECT_TRUE(std::any_of(turning.begin(), turning.end(), [](qreal a) { return a > 0 && a < 90; }));

  demo.bridge().perform(QStringLiteral("toggleAgent"), QStringLiteral("Goose"));
  const auto [closing, back] = follow([&] { return goose->height() == closed; });
  EXPECT_TRUE(std::any_of(closing.begin(), closing.end(), [&](qreal h) { return h > closed && h < open; }))
      << "the row shrinks, it does not jump";
  EXPECT_EQ(part(goose, "chevron")->rotation(), 0);
  EXPECT_FALSE(part(goose, "openPart")->property("active").toBool()) << "closed, its open part is gone";
}

// The panel's own state drawn into the view through its presenter, over a fake engine.
struct StatePanel {
  explicit StatePanel(ColorScheme scheme)
      : theme(scheme == ColorScheme::Dark ? "dark" : "light"),
        bridge(
            QStringLiteral("/home/ana"),
            icons,
            [this](PanelAction action, const std::string& argument) {
              return presenter->perform(action, argument);
            },
            f.clipboard,
            f.opener) {}

  /// Creates the state, draws it and shows the panel's root view.
  PanelState& show(ColorScheme scheme) {
    PanelState& state = f.make();
    state.panelOpened();
    presenter = std::make_unique<PanelPresenter>(PanelPresenter::Services{
        f.loop, state, f.engine, bridge, f.defaults, [this] { return theme; }, [this] { return f.now; }});
    f.loop.runPending();
    view = std::make_unique<ViewHarness>(
        QStringLiteral("MenuBarPanelView { objectName: \"panelRoot\"; panel: bridge }"), QSize(380, 560),
        scheme, [this](QQmlEngine& engine) {
          engine.rootContext()->setContextProperty(QStringLiteral("bridge"), &bridge);
          appearanceOf(engine)->setThemeRaw(QString::fromStdString(theme));
        });
    return state;
  }

  std::string theme;
  PanelFixture f;
  ServerIcons icons;
  PanelBridge bridge;
  std::unique_ptr<PanelPresenter> presenter;
  std::unique_ptr<ViewHarness> view; // last: goes first
};

TEST(AgentListView, AnAgentThatAskedForAccessSaysSoWithoutServers) {
  for (const ColorScheme scheme : kSchemes) {
    StatePanel panel(scheme);
    panel.f.engine.groupList = {
        GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy)};
    panel.f.engine.serverless = {"yul"};
    PanelState& state = panel.show(scheme);
    QQuickItem* yul = agent(*panel.view, "yul");
    ASSERT_NE(yul, nullptr) << "listed although it declares no server";
    EXPECT_EQ(textOf(part(yul, "counts")), QStringLiteral("No servers"));

    state.toggleAgent("yul");
    const QString sentence =
        QStringLiteral("yul asked for access before listing its servers, so torvik can't show them yet.");
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      panel.f.loop.runPending();
      QQuickItem* row = agent(*panel.view, "yul");
      QQuickItem* line = part(row, "emptyLine");
      return line != nullptr && line->isVisible() && textOf(line) == sentence &&
             part(row, "chevron")->rotation() == 90;
    })) << textOf(part(agent(*panel.view, "yul"), "emptyLine")).toStdString();
    EXPECT_NE(findAccessible(panel.view->window().contentItem(), QAccessible::StaticText, sentence), nullptr)
        << "a screen reader reads what is drawn";
    panel.view->saveShot(QStringLiteral("agents-yul-needs-access"));
  }
}

TEST(AgentListView, EmptyStates) {
  DemoPanel demo(std::vector<ServerGroup>{});
  for (const ColorScheme scheme : kSchemes) {
    demo.base().query.clear();
    agentsTab(demo);
    auto view = panelHarness(demo, scheme);
    QQuickItem* empty = view->item(QStringLiteral("agentsEmpty"));
    ASSERT_TRUE(empty->isVisible());
    EXPECT_EQ(textOf(part(empty, "emptyTitle")), QStringLiteral("No agents found"));
    view->saveShot(QStringLiteral("agents-empty"));
    demo.base().query = "cur";
    demo.publish();
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return textOf(part(empty, "emptyTitle")) == QStringLiteral("Nothing matches \u201Ccur\u201D");
    }));
  }
}

} // namespace
} // namespace torvik::test::agent_list_view_test

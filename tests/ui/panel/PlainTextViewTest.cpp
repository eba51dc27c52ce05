// Names, reasons and paths come from other programs' files: whatever markup they hold, the panel
// draws their characters, never bold text or a fetched image.
#include "support/PanelHarness.h"

#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test::plain_text_view_test {
namespace plain_text_view_test {
namespace {

const std::string kMarkup = "<b>bold</b><img src=\"http://127.0.0.1:9/pixel.png\">";

QString literal(const std::string& text) {
  return QString::fromStdString(text + kMarkup);
}

/// Every text on screen that holds the markup; each must draw it as plain text.
QStringList markupTextsDrawnPlain(ViewHarness& view) {
  QStringList texts;
  for (QQuickItem* item : textItemsUnder(view.window().contentItem())) {
    const QString text = textOf(item);
    if (item->isVisible() && text.contains(QString::fromStdString(kMarkup))) {
      EXPECT_TRUE(drawsPlainText(item)) << item->objectName().toStdString() << ": " << text.toStdString();
      texts.append(text);
    }
  }
  return texts;
}

/// One broken server of an agent, both with markup in their names, the reason and so the config
/// path; an account connector and an online service's server name with markup too.
DemoPanel& markupPanel(DemoPanel& demo) {
  demo.connectors = {
      ClaudeConnector{"connector" + kMarkup, "host" + kMarkup, ClaudeConnector::State::failing, {}}};
  demo.base().includeClaudeConnectors = true;
  demo.base().managedOnline = {
      ManagedOnlineItem{"chatgpt", "ChatGPT", "Its servers are set up on chatgpt.com", {"online" + kMarkup}}};
  return demo;
}

TEST(PlainTextViews, TheServersTabDrawsMarkupAsTyped) {
  DemoPanel demo({group("server" + kMarkup, HealthState::broken, 2, "agent" + kMarkup, "reason" + kMarkup)});
  markupPanel(demo).base().tab = "servers";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* row = view->item(QStringLiteral("serverRow:") + literal("server"));
  EXPECT_EQ(textOf(row->findChild<QQuickItem*>(QStringLiteral("name"))), literal("server"));
  EXPECT_TRUE(textOf(row->findChild<QQuickItem*>(QStringLiteral("reason"))).contains(literal("reason")));
  const QStringList shown = markupTextsDrawnPlain(*view);
  EXPECT_TRUE(shown.contains(literal("server")));
  view->saveShot(QStringLiteral("servers-markup"));
}

TEST(PlainTextViews, TheAgentsTabDrawsMarkupAsTyped) {
  DemoPanel demo({group("server" + kMarkup, HealthState::broken, 2, "agent" + kMarkup, "reason" + kMarkup)});
  markupPanel(demo).base().tab = "agents";
  demo.base().expandedAgent = "agent" + kMarkup;
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  const QStringList shown = markupTextsDrawnPlain(*view);
  struct Field {
    const char* name;
    QString text;
  };
  const Field fields[] = {
      {"agent name", literal("agent")},
      {"server name", literal("server")},
      {"connector name", literal("connector")},
      {"connector host", literal("host")},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_TRUE(shown.contains(field.text)) << shown.join(QLatin1Char('|')).toStdString();
  }
  const auto holding = [&shown](const QString& part) {
    return std::any_of(shown.begin(), shown.end(),
                       [&part](const QString& text) { return text.contains(part); });
  };
  EXPECT_TRUE(holding(literal("~/.agent"))) << "the config path";
  EXPECT_TRUE(holding(literal("online"))) << "an online service's server";

  // The path's tool tip, shown on hover, draws it plain as well.
  QQuickItem* path = nullptr;
  for (QQuickItem* item : textItemsUnder(view->frame())) {
    if (item->objectName() == QStringLiteral("pathText") && item->isVisible()) {
      path = item;
    }
  }
  ASSERT_NE(path, nullptr);
  QTest::mouseMove(&view->window(), rectIn(path, view->frame()).center().toPoint());
  QQuickItem* tip = shownToolTipText(*view);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(textOf(tip).startsWith(QStringLiteral("/home/ana/.") + literal("agent")));
  EXPECT_TRUE(drawsPlainText(tip));
  view->saveShot(QStringLiteral("agents-markup"));
}

/// The item of a menu at that place.
QQuickItem* menuItem(QObject* menu, int index) {
  QQuickItem* item = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
  return item;
}

/// The titles of a menu's items as drawn, each of which must be drawn as plain text; "-" for a
/// separator.
QStringList drawnTitles(QObject* menu) {
  QStringList titles;
  for (int i = 0; i < menu->property("count").toInt(); ++i) {
    QQuickItem* item = menuItem(menu, i);
    const QList<QQuickItem*> texts = textItemsUnder(item);
    if (texts.isEmpty()) {
      titles.append(QStringLiteral("-"));
      continue;
    }
    for (QQuickItem* text : texts) {
      EXPECT_TRUE(drawsPlainText(text)) << textOf(text).toStdString();
      // An item without key equivalents draws none.
      if (text->objectName() != QStringLiteral("menuItemKeys") || !textOf(text).isEmpty()) {
        titles.append(textOf(text));
      }
    }
  }
  return titles;
}

TEST(PlainTextViews, TheAgentsMenuDrawsItsConfigPathsAsTyped) {
  // One agent with two config files whose paths look like markup, and one like a mnemonic.
  ServerGroup first = group("alpha", HealthState::healthy, 1, "Cursor");
  first.sources[0].path = "/home/ana/<b>x</b>/mcp.json";
  ServerGroup second = group("beta", HealthState::healthy, 1, "Cursor");
  second.sources[0].path = "/home/ana/R&D <i>y</i>.json";
  DemoPanel demo({first, second});
  demo.base().tab = "agents";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* cursor = view->item(QStringLiteral("agentRow:Cursor"));
  QQuickItem* header = cursor->findChild<QQuickItem*>(QStringLiteral("agentHeader"));
  QTest::mouseClick(&view->window(), Qt::RightButton, {}, rectIn(header, view->frame()).center().toPoint());
  QObject* menu = cursor->findChild<QObject*>(QStringLiteral("agentMenu"));
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->property("opened").toBool(); }));
  EXPECT_EQ(drawnTitles(menu),
            (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("Copy Paths"),
                         QStringLiteral("-"), QStringLiteral("Open Config")}));

  const QStringList paths = {QStringLiteral("~/<b>x</b>/mcp.json"), QStringLiteral("~/R&D <i>y</i>.json")};
  // Each sub-menu is a window of its own; its menu draws the paths as typed.
  for (const char* name : {"showMenu", "openMenu"}) {
    SCOPED_TRACE(name);
    auto* window = menu->findChild<QQuickWindow*>(QLatin1String(name));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(drawnTitles(window->property("menu").value<QObject*>()), paths);
  }
  // A click on the first item opens its sub-menu, as a user sees it.
  QObject* show =
      menu->findChild<QQuickWindow*>(QStringLiteral("showMenu"))->property("menu").value<QObject*>();
  QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                    rectIn(menuItem(menu, 0), view->frame()).center().toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return show->property("opened").toBool(); }));
  view->saveShot(QStringLiteral("agents-menu-markup"));

  // Choosing a path reveals the file it names, as written.
  QMetaObject::invokeMethod(menuItem(show, 1), "triggered");
  EXPECT_EQ(demo.opened(), QStringList{QStringLiteral("show:/home/ana/R&D <i>y</i>.json")});
}

// Direction controls in a server's name, its agent's file and its reason would turn the row's
// words, or torvik's around them, backwards: no text on screen holds one, and a click on the row
// still selects the server its config names.
TEST(PlainTextViews, NoTextIsDrawnWithDirectionControls) {
  const std::string name = "docs\u202Eevil";
  DemoPanel demo({group(name, HealthState::broken, 2, "Cursor \u00B7 \u2067work", "refused \u202Bit\u200F")});
  demo.base().tab = "servers";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  const QString controls =
      QString::fromUtf8("\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C");
  int shown = 0;
  for (QQuickItem* item : textItemsUnder(view->window().contentItem())) {
    const QString text = textOf(item);
    shown += text.contains(QStringLiteral("docsevil")) ? 1 : 0;
    for (const QChar control : controls) {
      EXPECT_FALSE(text.contains(control)) << item->objectName().toStdString() << ": " << text.toStdString();
    }
  }
  EXPECT_GT(shown, 0) << "the name is drawn";
  QQuickItem* row = view->item(QStringLiteral("serverRow:docsevil"));
  ASSERT_NE(row, nullptr);
  QTest::mouseClick(&view->window(), Qt::LeftButton, {}, rectIn(row, view->frame()).center().toPoint());
  EXPECT_TRUE(demo.log().contains(QStringLiteral("select:") + QString::fromStdString(name)))
      << demo.log().join(QLatin1Char('|')).toStdString();
  view->saveShot(QStringLiteral("servers-direction-controls"));
}

} // namespace
} // namespace plain_text_view_test
} // namespace torvik::test::plain_text_view_test

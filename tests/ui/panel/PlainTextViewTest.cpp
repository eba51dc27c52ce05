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

} // namespace
} // namespace plain_text_view_test
} // namespace torvik::test::plain_text_view_test

// Tool tips as a pointer user meets them: one at a time, the innermost where a row and a control
// in it both have one; none over an open menu; a box as wide as its wrapped text; an agent's badge
// names the agent only where no text beside it does.
#include "support/ViewHarness.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace torvik::test::tool_tips_view_test {
namespace {

/// A row with a tip and a button in it with its own, a tip beside them, and a menu; each tip shows
/// while its `asks…` property is set, as a hover would set it.
const char* const kNestedTips = R"(Item {
    id: root
    objectName: "root"
    width: 360; height: 240
    property bool asksRow: false
    property bool asksButton: false
    property bool asksAside: false
    Item {
        objectName: "row"
        x: 10; y: 100; width: 240; height: 40
        PlainToolTip { objectName: "rowTip"; visible: root.asksRow; text: "The row" }
        Item {
            x: 150; y: 5; width: 80; height: 30
            PlainToolTip { objectName: "buttonTip"; visible: root.asksButton; text: "The button" }
        }
    }
    Item {
        x: 270; y: 100; width: 60; height: 40
        PlainToolTip { objectName: "asideTip"; visible: root.asksAside; text: "Aside" }
    }
    PlainMenu {
        objectName: "menu"
        PlainMenuItem { text: "An item" }
    }
})";

/// The tips of the fixture by name, and a way to ask for one and see it open.
struct NestedTips {
  ViewHarness view{QString::fromLatin1(kNestedTips), QSize(360, 240)};
  QObject* root = view.item(QStringLiteral("root"));

  QObject* tip(const char* name) const { return root->findChild<QObject*>(QString::fromLatin1(name)); }
  static bool shows(QObject* tip) { return tip->property("visible").toBool(); }
  /// Asks for the tip and waits until it has opened (it may close again at once).
  void ask(const char* property, QObject* which) {
    QSignalSpy opened(which, SIGNAL(opened()));
    root->setProperty(property, true);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return opened.count() > 0; })) << property;
  }
};

TEST(ToolTipsView, OneTipShowsAtATimeTheInnermostWhereARowAndItsControlBothHaveOne) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    const char* shown; ///< the one tip that shows at the end
  };
  const Case cases[] = {
      {"the row's, then its button's", "asksRow", "asksButton", "buttonTip"},
      {"the button's, then its row's", "asksButton", "asksRow", "buttonTip"},
      {"one aside, then the row's", "asksAside", "asksRow", "rowTip"},
      {"the button's, then one aside", "asksButton", "asksAside", "asideTip"},
  };
  const auto tipOf = [](const char* property) {
    return QByteArray(property) == "asksRow"      ? "rowTip"
           : QByteArray(property) == "asksButton" ? "buttonTip"
                                                  : "asideTip";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NestedTips tips;
    tips.ask(c.first, tips.tip(tipOf(c.first)));
    tips.ask(c.second, tips.tip(tipOf(c.second)));
    for (const char* name : {"rowTip", "buttonTip", "asideTip"}) {
      EXPECT_EQ(NestedTips::shows(tips.tip(name)), QByteArray(name) == c.shown) << name;
    }
  }
}

TEST(ToolTipsView, AMenuOpeningClosesTheTipsAndNoneShowsWhileItIsOpen) {
  NestedTips tips;
  QObject* menu = tips.tip("menu");
  QObject* rowTip = tips.tip("rowTip");
  tips.ask("asksRow", rowTip);
  ASSERT_TRUE(NestedTips::shows(rowTip));

  QMetaObject::invokeMethod(menu, "open");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->property("opened").toBool(); }));
  EXPECT_FALSE(NestedTips::shows(rowTip));
  // One asked for under the open menu waits: it does not show over the menu.
  tips.root->setProperty("asksAside", true);
  EXPECT_FALSE(ViewHarness::waitFor([&] { return NestedTips::shows(tips.tip("asideTip")); }, 1500));

  // After the menu, a tip asked for anew shows again.
  QMetaObject::invokeMethod(menu, "close");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !menu->property("visible").toBool(); }));
  tips.root->setProperty("asksAside", false);
  tips.ask("asksAside", tips.tip("asideTip"));
  EXPECT_TRUE(NestedTips::shows(tips.tip("asideTip")));
}

TEST(ToolTipsView, ATipsBoxIsAsWideAsItsWrappedText) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"one short line", "Copy Path"},
      {"a path pushed to a line of its own",
       "Right-click to show, copy or open ~/.config/Claude/claude_desktop_config.json"},
      {"lines of their own", "Show in File Manager\\n~/.cursor/mcp.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewHarness view(QStringLiteral("Item { objectName: \"owner\"; x: 20; y: 150; width: 100; height: 30\n"
                                    "PlainToolTip { objectName: \"tip\"; visible: true; text: \"%1\" } }")
                         .arg(QString::fromLatin1(c.text)),
                     QSize(300, 220));
    QQuickItem* text = shownToolTipText(view);
    ASSERT_NE(text, nullptr);
    QQuickItem* box = view.item(QStringLiteral("owner"))
                          ->findChild<QObject*>(QStringLiteral("tip"))
                          ->property("background")
                          .value<QQuickItem*>();
    ASSERT_NE(box, nullptr);
    const qreal lines = text->property("contentWidth").toReal();
    const qreal padding = box->width() - text->width();
    EXPECT_LE(box->width(), 300);
    EXPECT_LE(box->width() - padding - lines, 1) << "box " << box->width() << ", longest line " << lines;
    view.saveShot(QStringLiteral("tool-tip-fits-") + QString::number(&c - cases));
  }
}

// Centred over its item, or over an item at a fractional place, a tip would lie half a point off.
// It lies on whole pixels of its window, and its box fills it from its corner: an opaque box at a
// fractional place left a column of the window beside it undrawn.
TEST(ToolTipsView, ATipLiesOnWholePixelsOfItsWindowWhereQtWouldPlaceIt) {
  enum class Where { above, insideRightEdge, below };
  struct Case {
    const char* name;
    const char* place; ///< the geometry of the item the tip explains, in a window 300 wide
    const char* text;
    Where where;
  };
  const Case cases[] = {
      {"centred half a point off", "x: 140.25; y: 120.75; width: 31; height: 20", "Search (Ctrl+F)",
       Where::above},
      {"over an item at a sixth of a point", "x: 100.1666; y: 150.3333; width: 32; height: 24", "Pinned",
       Where::above},
      {"kept inside the window's edge", "x: 290.25; y: 100.5; width: 9; height: 20",
       "Click, then press a new shortcut.", Where::insideRightEdge},
      {"below an item with no room above it", "x: 60.75; y: 2.25; width: 25; height: 20", "Pinned",
       Where::below},
  };
  for (const ColorScheme scheme : kSchemes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (scheme == ColorScheme::Dark ? ", dark" : ", light"));
      ViewHarness view(QStringLiteral("Item { objectName: \"owner\"; %1\n"
                                      "PlainToolTip { objectName: \"tip\"; visible: true; text: \"%2\" } }")
                           .arg(QString::fromLatin1(c.place), QString::fromLatin1(c.text)),
                       QSize(300, 220), scheme, [scheme](QQmlEngine& engine) {
                         // A tip takes the application's theme, not the frame's.
                         appearanceOf(engine)->setThemeRaw(
                             scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
                       });
      QQuickItem* text = shownToolTipText(view);
      ASSERT_NE(text, nullptr);
      QQuickItem* owner = view.item(QStringLiteral("owner"));
      QQuickItem* box =
          owner->findChild<QObject*>(QStringLiteral("tip"))->property("background").value<QQuickItem*>();
      ASSERT_NE(box, nullptr);
      QQuickItem* tip = box->parentItem();
      const qreal ratio = view.window().effectiveDevicePixelRatio();
      const QRectF placed = tip->mapRectToScene(QRectF(QPointF(0, 0), tip->size()));
      const QRectF item = owner->mapRectToScene(QRectF(QPointF(0, 0), owner->size()));
      const std::string where = QStringLiteral("the tip at %1,%2 %3x%4")
                                    .arg(placed.x())
                                    .arg(placed.y())
                                    .arg(placed.width())
                                    .arg(placed.height())
                                    .toStdString();
      // Its place and size in whole pixels, exactly: the renderer places the box in single
      // precision from there.
      for (const qreal edge : {tip->x(), tip->y(), tip->width(), tip->height()}) {
        EXPECT_EQ(edge * ratio, std::round(edge * ratio)) << where;
      }
      EXPECT_EQ(QRectF(box->position(), box->size()), QRectF(QPointF(0, 0), tip->size()))
          << "the box fills the tip";
      EXPECT_TRUE(placed.contains(text->mapRectToScene(QRectF(QPointF(0, 0), text->size())))) << where;
      // Where Qt would place it, to the nearest pixel.
      switch (c.where) {
      case Where::above:
        EXPECT_LE(std::abs(placed.center().x() - item.center().x()), 0.5) << where;
        EXPECT_LE(std::abs(placed.bottom() + 3 - item.top()), 0.5) << where;
        break;
      case Where::insideRightEdge:
        EXPECT_EQ(placed.right(), 300 - 6) << where;
        EXPECT_LE(std::abs(placed.bottom() + 3 - item.top()), 0.5) << where;
        break;
      case Where::below:
        EXPECT_LE(std::abs(placed.center().x() - item.center().x()), 0.5) << where;
        EXPECT_LE(std::abs(placed.top() - 3 - item.bottom()), 0.5) << where;
        break;
      }
      if (&c == cases) {
        view.saveShot(QStringLiteral("tool-tip-on-pixels"));
      }
    }
  }
}

TEST(ToolTipsView, AnAgentsBadgeNamesItOnlyWhereNoTextBesideItDoes) {
  for (const bool namedBeside : {false, true}) {
    SCOPED_TRACE(namedBeside ? "named beside" : "alone");
    ViewHarness view(QStringLiteral("AgentBadgeView { objectName: \"badge\"; x: 100; y: 80; size: 24; label: "
                                    "\"Code\"; theme: frame.theme; namedBeside: %1 }")
                         .arg(namedBeside ? QStringLiteral("true") : QStringLiteral("false")),
                     QSize(240, 140));
    QQuickItem* badge = view.item(QStringLiteral("badge"));
    QTest::mouseMove(&view.window(), rectIn(badge, view.frame()).center().toPoint());
    if (namedBeside) {
      EXPECT_FALSE(ViewHarness::waitFor([&] { return toolTipTextNow(view) != nullptr; }, 1500));
    } else {
      QQuickItem* tip = shownToolTipText(view);
      ASSERT_NE(tip, nullptr);
      EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Claude Code"));
    }
  }
}

} // namespace
} // namespace torvik::test::tool_tips_view_test

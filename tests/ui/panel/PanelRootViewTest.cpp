/*
 * Builds the panel over a DemoPanel and checks its slot layout, search, copy shortcut, rebuild on
 * a theme change and notes. A test sets fields through demo.base() and calls publish() to hand
 * them to the view, or sends clicks and keys to the window as a user would. It then reads items
 * back by object name, measured in the frame's coordinates, and what reached the demo from its
 * state, log() and copied(). Changes may arrive late, so most of them are awaited with waitFor
 * before the values that depend on them are read.
 */
#include "support/PanelHarness.h"

#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test::panel_root_view_test {
namespace {

TEST(PanelRootView, SlotsAddUpTo560WithAndWithoutSearch) {
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo;
    auto view = panelHarness(demo, scheme);
    // Each y is the sum of the heights above it: 42 + 1 + 78 = 121 for the content, then 121 + 408
    // = 529 for the lower rule, and the footer ends at 530 + 30 = 560. A change to one height
    // therefore moves every row after it in the table.
    const struct {
      const char* name;
      qreal y;
      qreal height;
    } slots[] = {{"tabSlot", 0, 42},          {"topRule", 42, 1},     {"tilesSlot", 43, 78},
                 {"contentRegion", 121, 408}, {"bottomRule", 529, 1}, {"footer", 530, 30}};
    for (const auto& slot : slots) {
      SCOPED_TRACE(slot.name);
      const QRectF rect = rectIn(view->item(QString::fromLatin1(slot.name)), view->frame());
      EXPECT_EQ(rect.y(), slot.y);
      EXPECT_EQ(rect.height(), slot.height);
      EXPECT_EQ(rect.width(), 380);
    }
    // The tab control fits its slot.
    const QRectF tabs = rectIn(view->item(QStringLiteral("tabs")), view->frame());
    EXPECT_EQ(tabs.height(), 28);
    EXPECT_GE(tabs.top(), 0);
    EXPECT_LE(tabs.bottom(), 42);
    // The margins are equal: 12 on the left and 356 of width leave 380 - 368 = 12 on the right.
    EXPECT_EQ(tabs.left(), 12);
    EXPECT_EQ(tabs.width(), 356);
    EXPECT_FALSE(view->item(QStringLiteral("searchSlot"))->isVisible());
    view->saveShot(QStringLiteral("panel-demo"));

    // Opening the search shrinks only the list area.
    demo.base().isSearchOpen = true;
    demo.publish();
    // The upper rule moves from 42 to 42 + 34 = 76 once the search slot has its full height.
    // Waiting for that end value keeps the checks below from reading a layout that is still
    // changing.
    ASSERT_TRUE(ViewHarness::waitFor(
        [&] { return rectIn(view->item(QStringLiteral("topRule")), view->frame()).y() == 76; }));
    EXPECT_EQ(rectIn(view->item(QStringLiteral("searchSlot")), view->frame()).height(), 34);
    EXPECT_EQ(rectIn(view->item(QStringLiteral("topRule")), view->frame()).y(), 76);
    // The list area gives up exactly the slot's 34, 408 - 34 = 374, which is why the footer can
    // stay at 530.
    EXPECT_EQ(rectIn(view->item(QStringLiteral("contentRegion")), view->frame()).height(), 374);
    EXPECT_EQ(rectIn(view->item(QStringLiteral("footer")), view->frame()).y(), 530);
    const QRectF field = rectIn(view->item(QStringLiteral("searchField")), view->frame());
    EXPECT_EQ(field, QRectF(12, 42, 356, 26));
    view->saveShot(QStringLiteral("panel-search-open"));
  }
}

TEST(PanelRootView, TypingSearchesAndTheClearButtonEmptiesTheQuery) {
  DemoPanel demo;
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* searchButton = view->item(QStringLiteral("searchButton"));
  // mouseClick takes window coordinates while the centre is measured in the frame, so the click
  // hits the button only as long as the frame starts at the window's origin.
  QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                    rectIn(searchButton, view->frame()).center().toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.base().isSearchOpen; }));
  QQuickItem* input = nullptr;
  // Keys sent to the window go to the item with active focus, so typing has to wait until the
  // input both exists and holds it. The pointer found here is used again after the query is
  // cleared.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    input = view->find(QStringLiteral("searchInput"));
    return input != nullptr && input->hasActiveFocus();
  }));
  EXPECT_EQ(textOf(view->item(QStringLiteral("searchPlaceholder"))),
            QStringLiteral("Search servers or tools"));
  for (const char key : {'s', 't', 'r'}) {
    QTest::keyClick(&view->window(), key);
  }
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.base().query == "str"; }));
  // The query is passed on at every key and not just at the end, so the log also holds the steps
  // before "str".
  EXPECT_TRUE(demo.log().contains(QStringLiteral("setQuery:s")));
  EXPECT_TRUE(demo.log().contains(QStringLiteral("setQuery:st")));
  // Only stripe is left in the list.
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return view->find(QStringLiteral("serverRow:github")) == nullptr; }));
  EXPECT_NE(view->find(QStringLiteral("serverRow:stripe")), nullptr);
  view->saveShot(QStringLiteral("panel-search-typed"));

  QQuickItem* clear = view->item(QStringLiteral("clearSearch"));
  ASSERT_TRUE(clear->isVisible());
  QTest::mouseClick(&view->window(), Qt::LeftButton, {}, rectIn(clear, view->frame()).center().toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.base().query.empty(); }));
  // The text and the button are read through the pointers taken earlier, so both items must
  // outlive the clearing; the button is hidden, not removed.
  EXPECT_TRUE(ViewHarness::waitFor([&] { return textOf(input).isEmpty() && !clear->isVisible(); }));

  // A query of spaces shows the clear button and filters nothing.
  demo.base().query = "   ";
  demo.publish();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return clear->isVisible(); }));
  EXPECT_FALSE(view->item(QStringLiteral("serversEmpty"))->isVisible());
}

TEST(PanelRootView, ShortcutFocusesAnOpenFieldAgain) {
  DemoPanel demo;
  demo.base().isSearchOpen = true;
  // Published before the view is built, so the field is open from the start and must take the
  // focus without a click.
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* input = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    input = view->find(QStringLiteral("searchInput"));
    return input != nullptr && input->hasActiveFocus();
  }));
  view->item(QStringLiteral("segment0"))->forceActiveFocus();
  // Without this the last check could pass with the focus never having left the field.
  ASSERT_FALSE(input->hasActiveFocus());
  // The search is already open, so setting isSearchOpen again would change nothing. A counter
  // differs on each request and can be noticed every time.
  ++demo.base().searchFocusRequest;
  demo.publish();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return input->hasActiveFocus(); }));
}

TEST(PanelRootView, CopyInTheSearchFieldCopiesTheSelectedServersReportUnlessItsTextIsSelected) {
  DemoPanel demo;
  demo.base().isSearchOpen = true;
  demo.base().selectedName = "github";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* input = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    input = view->find(QStringLiteral("searchInput"));
    return input != nullptr && input->hasActiveFocus();
  }));
  QTest::keyClick(&view->window(), Qt::Key_C, Qt::ControlModifier);
  // Read straight after the key with no wait, so the report must be copied while the key is being
  // handled.
  EXPECT_EQ(demo.copied(), QStringList{QStringLiteral("report:github")});

  // With text selected in the field, the field copies that text itself.
  for (const char key : {'g', 'i'}) {
    QTest::keyClick(&view->window(), key);
  }
  QTest::keyClick(&view->window(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(input->property("selectedText").toString(), QStringLiteral("gi"));
  QTest::keyClick(&view->window(), Qt::Key_C, Qt::ControlModifier);
  // The field's own copy does not go through the demo, so the count stays at the one report from
  // before.
  EXPECT_EQ(demo.copied().size(), 1);

  // With no server selected there is no report to copy.
  QMetaObject::invokeMethod(input, "deselect");
  demo.base().selectedName.reset();
  demo.publish();
  QTest::keyClick(&view->window(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(demo.copied().size(), 1);
}

TEST(PanelRootView, ThemeChangeRebuildsThePanelAsACloseAndAnOpen) {
  DemoPanel demo;
  demo.problemCount = 3;
  auto view = panelHarness(demo, ColorScheme::Light);
  // A copied note shows in the footer until the rebuild.
  QMetaObject::invokeMethod(view->item(QStringLiteral("footer")), "copyAllProblems");
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return textOf(view->item(QStringLiteral("statusLine"))) == QStringLiteral("Copied 3 problems");
  }));
  // Entries logged while the view was built are left out by counting from here. The next two must
  // be the close and then the open, in that order.
  const qsizetype before = demo.log().size();
  appearanceOf(view->engine())->setThemeRaw(QStringLiteral("dark"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return demo.log().size() >= before + 2; }));
  EXPECT_EQ(demo.log().mid(before, 2),
            (QStringList{QStringLiteral("panelClosed:"), QStringLiteral("panelOpened:")}));
  // The status line is looked up anew, as the footer that held the copied note belongs to the
  // panel before the rebuild.
  EXPECT_EQ(textOf(view->item(QStringLiteral("statusLine"))), QStringLiteral("Checked just now"));
  // An unknown theme name draws like the system's.
  appearanceOf(view->engine())->setThemeRaw(QStringLiteral("sepia"));
  EXPECT_EQ(appearanceOf(view->engine())->theme(), QStringLiteral("system"));
}

TEST(PanelRootView, BothNotesShowUsageFirstAndShrinkTheList) {
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo;
    demo.base().showsUsageNote = true;
    demo.base().showsWelcome = true;
    demo.publish();
    auto view = panelHarness(demo, scheme);
    const QRectF usage = rectIn(view->item(QStringLiteral("usageNote")), view->frame());
    const QRectF welcome = rectIn(view->item(QStringLiteral("welcome")), view->frame());
    const QRectF list = rectIn(view->item(QStringLiteral("listArea")), view->frame());
    EXPECT_LT(usage.y(), welcome.y());
    // The three parts meet without a gap: the list ends where the usage note starts, and the
    // welcome ends at 529, the bottom of the content region. The notes take their height from the
    // list alone.
    EXPECT_EQ(list.bottom(), usage.top());
    EXPECT_EQ(welcome.bottom(), 121 + 408);
    EXPECT_GT(usage.height(), 60);
    view->saveShot(QStringLiteral("panel-notes"));
    // Where no tray is, the welcome says so instead of sending the user to one.
    demo.bridge().setHasTray(false);
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      return textOf(view->item(QStringLiteral("welcomeText"))).contains(QStringLiteral("no tray"));
    }));
    view->saveShot(QStringLiteral("panel-notes-no-tray"));
    // Both click positions are measured just before use, since the new welcome text or the first
    // click may have moved the links since the rectangles above were taken.
    QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                      rectIn(view->item(QStringLiteral("usageTurnOff")), view->frame()).center().toPoint());
    QTest::mouseClick(&view->window(), Qt::LeftButton, {},
                      rectIn(view->item(QStringLiteral("welcomeOK")), view->frame()).center().toPoint());
    EXPECT_TRUE(demo.log().contains(QStringLiteral("usageNoteTurnOff:")));
    EXPECT_TRUE(demo.log().contains(QStringLiteral("welcomeOK:")));
  }
}

} // namespace
} // namespace torvik::test::panel_root_view_test

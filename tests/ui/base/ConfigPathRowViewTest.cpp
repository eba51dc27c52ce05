// A config path's row, shared by the windows that list config files: the path comes from the
// disk, so it and its tool tip draw every character as typed.
#include "support/ViewHarness.h"

#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test::config_path_row_view_test {
namespace config_path_row_view_test {
namespace {

TEST(ConfigPathRowView, APathThatLooksLikeMarkupShowsAsTypedAlsoInItsToolTip) {
  const QString path = QStringLiteral("/home/ana/<b>x</b><img src=\"http://127.0.0.1:9/p.png\">/mcp.json");
  ViewHarness view(
      QStringLiteral("ConfigPathRow { x: 10; y: 10; width: 300; theme: frame.theme; path: %1 }")
          .arg(QStringLiteral("\"/home/ana/<b>x</b><img src=\\\"http://127.0.0.1:9/p.png\\\">/mcp.json\"")),
      QSize(320, 120));
  QQuickItem* text = view.item(QStringLiteral("pathText"));
  EXPECT_EQ(text->property("text").toString(), path);
  EXPECT_TRUE(drawsPlainText(text));

  QTest::mouseMove(&view.window(), rectIn(text, view.frame()).center().toPoint());
  QQuickItem* tip = shownToolTipText(view);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->property("text").toString(), path + QStringLiteral("\nRight-click for options"));
  EXPECT_TRUE(drawsPlainText(tip));
  view.saveShot(QStringLiteral("config-path-markup"));
}

} // namespace
} // namespace config_path_row_view_test
} // namespace torvik::test::config_path_row_view_test

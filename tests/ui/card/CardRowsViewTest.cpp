// The detail card's lists as the views keep them: within one server's card each row keeps its
// delegate (with its open menu) when the order changes, and another server's card fills the rows
// already drawn.
#include "card/CardViewKit.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::card_rows_view_test {
namespace {

using test::CardViewKit;
using test::GroupBuilder;

/// A server declared by three agents; Cursor's declaration fails when `cursorBroken`, which sorts
/// it first.
ServerGroup github(bool cursorBroken) {
  return GroupBuilder("github", cursorBroken ? HealthState::broken : HealthState::healthy)
      .source("Code", HealthState::healthy)
      .source("Cursor", cursorBroken ? HealthState::broken : HealthState::healthy,
              cursorBroken ? std::optional<std::string>("spawn failed") : std::nullopt)
      .source("Windsurf", HealthState::healthy)
      .tools({"search_code", "create_issue"});
}

/// The "Used by" rows as drawn, from the top.
std::vector<QQuickItem*> usedByRows(QQuickItem* root) {
  std::vector<QQuickItem*> rows;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (child->objectName().startsWith(QStringLiteral("usedByRow:"))) {
        rows.push_back(child);
      }
      walk(child);
    }
  };
  walk(root);
  std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
  return rows;
}

struct ModelSteps {
  explicit ModelSteps(QAbstractItemModel* model)
      : inserted(model, &QAbstractItemModel::rowsInserted), removed(model, &QAbstractItemModel::rowsRemoved),
        moved(model, &QAbstractItemModel::rowsMoved) {}
  void clear() {
    inserted.clear();
    removed.clear();
    moved.clear();
  }
  QSignalSpy inserted;
  QSignalSpy removed;
  QSignalSpy moved;
};

TEST(CardRowsView, AReorderWithinTheCardMovesRowsAndAnotherServerFillsThemInPlace) {
  CardViewKit kit;
  kit.f.engine.groupList = {github(false), GroupBuilder("slack", HealthState::healthy)
                                               .source("Claude Desktop", HealthState::healthy)
                                               .source("Goose", HealthState::healthy)};
  kit.open("github");
  ModelSteps steps(kit.bridge->usedByRows());

  QQuickItem* cursor = kit.item("usedByRow:id:Cursor:github");
  QQuickItem* code = kit.item("usedByRow:id:Code:github");
  ASSERT_TRUE(cursor && code);
  ASSERT_LT(code->y(), cursor->y());
  kit.click(cursor, Qt::RightButton);
  auto* menu = cursor->property("menu").value<QObject*>();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->property("visible").toBool());
  EXPECT_EQ(menu->property("path").toString(), QStringLiteral("/home/u/.Cursor.json"));

  // Cursor's declaration fails: it moves to the top, and its row goes with it.
  kit.f.engine.groupList[0] = github(true);
  kit.f.engine.publish();
  kit.settle();
  EXPECT_EQ(steps.inserted.size(), 0);
  EXPECT_EQ(steps.removed.size(), 0);
  EXPECT_GE(steps.moved.size(), 1);
  EXPECT_EQ(kit.find("usedByRow:id:Cursor:github"), cursor) << "the same delegate draws Cursor's row";
  EXPECT_EQ(kit.find("usedByRow:id:Code:github"), code);
  EXPECT_LT(cursor->y(), code->y()) << "drawn first now";
  EXPECT_EQ(cursor->property("menu").value<QObject*>(), menu);
  EXPECT_TRUE(menu->property("visible").toBool()) << "its menu stays open over it";
  EXPECT_EQ(menu->property("path").toString(), QStringLiteral("/home/u/.Cursor.json"))
      << "the open menu still names the file of the row it was opened on";
  QMetaObject::invokeMethod(menu, "close");

  // Another server's card fills the rows already drawn, place by place.
  const std::vector<QQuickItem*> before = usedByRows(kit.view().frame());
  ASSERT_EQ(before.size(), 3u);
  steps.clear();
  kit.open("slack");
  EXPECT_EQ(steps.inserted.size(), 0);
  EXPECT_EQ(steps.moved.size(), 0);
  EXPECT_EQ(steps.removed.size(), 1) << "the third row leaves";
  const std::vector<QQuickItem*> after = usedByRows(kit.view().frame());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[0]->objectName(), QStringLiteral("usedByRow:id:Claude Desktop:slack"));
  EXPECT_EQ(after[1]->objectName(), QStringLiteral("usedByRow:id:Goose:slack"));

  // And its rows go by their keys again while it stays open.
  steps.clear();
  std::reverse(kit.f.engine.groupList[1].sources.begin(), kit.f.engine.groupList[1].sources.end());
  kit.f.engine.publish();
  kit.settle();
  EXPECT_EQ(steps.inserted.size() + steps.removed.size(), 0);
  EXPECT_EQ(steps.moved.size(), 1);
  EXPECT_EQ(kit.find("usedByRow:id:Goose:slack"), before[1]);
}

} // namespace
} // namespace torvik::card_rows_view_test

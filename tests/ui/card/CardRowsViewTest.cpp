// The detail card's lists as the views keep them: within one server's card each row keeps its
// delegate (with its open menu) when the order changes, another server's card fills the rows
// already drawn, and a "Used by" row offers its file's three actions to assistive technology.
#include "card/CardViewKit.h"

#include <QAccessible>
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

/// The accessible element of `object` as a screen reader reaches it: from the window down.
QAccessibleInterface* reachedFrom(QAccessibleInterface* at, QObject* object, int depth = 0) {
  if (at == nullptr || depth > 40) {
    return nullptr;
  }
  if (at->object() == object) {
    return at;
  }
  for (int i = 0; i < at->childCount(); ++i) {
    if (QAccessibleInterface* found = reachedFrom(at->child(i), object, depth + 1)) {
      return found;
    }
  }
  return nullptr;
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

TEST(CardRowsView, AUsedByRowOffersItsFilesThreeActionsToAssistiveTechnology) {
  CardViewKit kit;
  ServerGroup group = GroupBuilder("github", HealthState::healthy)
                          .source("Code", HealthState::healthy)
                          .source("Cursor", HealthState::healthy);
  group.sources[0].canSwitch = true;
  group.sources[1].path.clear();
  kit.f.engine.groupList = {group};
  kit.open("github");

  QQuickItem* code = kit.item("usedByRow:id:Code:github");
  ASSERT_TRUE(code);
  QAccessibleInterface* element =
      reachedFrom(QAccessible::queryAccessibleInterface(&kit.view().window()), code);
  ASSERT_TRUE(element) << "the row is in the tree a screen reader walks";
  EXPECT_EQ(element->role(), QAccessible::Button);
  const std::string name = CardViewKit::textsUnder(code, u"sourceName").front();
  EXPECT_EQ(element->text(QAccessible::Name).toStdString(), name + ", ~/.Code.json");
  EXPECT_FALSE(element->state().invisible);
  EXPECT_TRUE(element->rect().isValid());
  ASSERT_TRUE(element->actionInterface());
  EXPECT_EQ(element->actionInterface()->actionNames(),
            (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("Copy Path"),
                         QStringLiteral("Open Config")}));

  element->actionInterface()->doAction(QStringLiteral("Copy Path"));
  EXPECT_EQ(kit.f.clipboard.texts, std::vector<std::string>{"/home/u/.Code.json"});
  element->actionInterface()->doAction(QStringLiteral("Show in File Manager"));
  EXPECT_EQ(kit.f.opener.revealed, std::vector<std::string>{"/home/u/.Code.json"});
  element->actionInterface()->doAction(QStringLiteral("Open Config"));
  kit.settle();
  EXPECT_TRUE(kit.f.opener.opened.empty()) << "opening asks first";
  EXPECT_EQ(kit.bridge->paths()->confirmOpen().value(QStringLiteral("path")).toString(),
            QStringLiteral("/home/u/.Code.json"));
  kit.bridge->paths()->answerOpen(true);
  EXPECT_EQ(kit.f.opener.opened, std::vector<std::string>{"/home/u/.Code.json"});
  element->actionInterface()->doAction(QStringLiteral("Press"));
  EXPECT_EQ(kit.f.clipboard.texts.size(), 1u) << "no other action runs anything";

  // The switch inside the row stays an element of its own, pressed as a switch.
  QAccessibleInterface* toggle = nullptr;
  for (int i = 0; i < element->childCount(); ++i) {
    if (element->child(i)->role() == QAccessible::CheckBox) {
      toggle = element->child(i);
    }
  }
  ASSERT_TRUE(toggle);
  EXPECT_EQ(toggle->text(QAccessible::Name).toStdString(), name + " switch");
  EXPECT_EQ(toggle->parent()->object(), code);
  toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  kit.settle();
  EXPECT_TRUE(kit.f.state->pendingSwitch()) << "the switch plans turning it off";
  kit.f.state->cancelSwitch();
  kit.settle();

  // A declaration without a file offers none of it.
  QQuickItem* cursor = kit.item("usedByRow:id:Cursor:github");
  ASSERT_TRUE(cursor);
  QAccessibleInterface* bare = QAccessible::queryAccessibleInterface(cursor);
  ASSERT_TRUE(bare);
  EXPECT_NE(bare->role(), QAccessible::Button);
  EXPECT_TRUE(bare->actionInterface()->actionNames().isEmpty());
}

} // namespace
} // namespace torvik::card_rows_view_test

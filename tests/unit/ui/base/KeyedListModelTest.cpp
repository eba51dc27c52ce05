/*
 * Checks that KeyedListModel turns a new list into row signals that a view can follow without a
 * reset. A test gives the model a first list, attaches a Mirror or a signal spy, then calls
 * assign() or fill() with the next one. The Mirror rebuilds the keys from the signals, and its
 * rows and counters are compared with the model and the expected steps. assign() matches rows by
 * key and may move them, while fill() rewrites each place and adds or removes only at the end.
 */
#include "ui/base/KeyedListModel.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::keyed_list_model_test {
namespace {

// Two rows with the same key are equal unless a value is given, so row("b", 1) after row("b") is
// one change of a field.
QVariantMap row(const char* key, int value = 0) {
  return {{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("value"), value}};
}

QStringList keys(const KeyedListModel& model) {
  QStringList keys;
  for (const auto& r : model.rows()) {
    keys.append(r.value(QStringLiteral("key")).toString());
  }
  return keys;
}

/// Records what a view would see: the model's rows as a view keeps them, built from the signals
/// alone, so a wrong index in any step shows as a wrong list.
class Mirror {
public:
  // Takes its first keys straight from the model, so it must be made after the first list is in.
  // The connections belong to the model and capture this, so the model must not signal once the
  // mirror is gone.
  explicit Mirror(KeyedListModel& model) : m_model(model), m_rows(keys(model)) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                     [this](const QModelIndex&, int first, int last) {
                       // The rows are already in the model when this signal comes, so their keys
                       // can be read by index; going upwards keeps each insert at its final place.
                       for (int at = first; at <= last; ++at) {
                         m_rows.insert(at, keyAt(at));
                         ++inserted;
                       }
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                     [this](const QModelIndex&, int first, int last) {
                       // Both ends are included, so 1 to 2 means two rows. The counter adds up
                       // rows, not signals.
                       m_rows.remove(first, last - first + 1);
                       removed += last - first + 1;
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                     [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                       // Qt gives the target as it was before the move. A row going down leaves
                       // its old place first and lands one lower: from 0 to 3 in a list of three
                       // ends at 2. The end of the moved range is ignored, so this follows moves
                       // of a single row only.
                       m_rows.move(from, to > from ? to - 1 : to);
                       ++moved;
                     });
    // A row filled in place may take another key; a view reads it like any other field.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                     [this](const QModelIndex& from, const QModelIndex& to, const QList<int>&) {
                       for (int at = from.row(); at <= to.row(); ++at) {
                         m_rows[at] = keyAt(at);
                       }
                       // Counts signals, not rows, so three filled places that count as 3 must
                       // each be reported on their own.
                       ++changed;
                     });
    // Only counted, without reading the rows again; the tests expect none.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { ++resets; });
  }
  const QStringList& rows() const { return m_rows; }
  int inserted = 0;
  int removed = 0;
  int moved = 0;
  int changed = 0;
  int resets = 0;

private:
  QString keyAt(int row) const { return m_model.rows().at(row).value(QStringLiteral("key")).toString(); }

  KeyedListModel& m_model;
  QStringList m_rows;
};

TEST(KeyedListModel, AppliesListsAsKeyedStepsThatAViewCanFollow) {
  struct Case {
    const char* name;
    QList<QVariantMap> before;
    QList<QVariantMap> after;
    int inserted, removed, moved, changed;
  };
  // The counts pin the model's way of getting there. In the reversal, c goes to the front and then
  // b ahead of a, which makes two moves. "move down" also takes two, b and c each going up, though
  // moving a once would do. In "everything at once" a and c leave, d moves ahead of b, e is
  // inserted between them and b takes its new value.
  const Case cases[] = {
      {"first fill", {}, {row("a"), row("b")}, 2, 0, 0, 0},
      {"unchanged", {row("a"), row("b")}, {row("a"), row("b")}, 0, 0, 0, 0},
      {"one value changes", {row("a"), row("b")}, {row("a"), row("b", 1)}, 0, 0, 0, 1},
      {"removal at the front", {row("a"), row("b"), row("c")}, {row("b"), row("c")}, 0, 1, 0, 0},
      {"insertion in the middle", {row("a"), row("c")}, {row("a"), row("b"), row("c")}, 1, 0, 0, 0},
      {"reversal", {row("a"), row("b"), row("c")}, {row("c"), row("b"), row("a")}, 0, 0, 2, 0},
      {"move down with a change",
       {row("a"), row("b"), row("c")},
       {row("b"), row("c"), row("a", 5)},
       0,
       0,
       2,
       1},
      {"everything at once",
       {row("a"), row("b"), row("c"), row("d")},
       {row("d"), row("e"), row("b", 2)},
       1,
       2,
       1,
       1},
      {"emptied", {row("a"), row("b")}, {}, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyedListModel model({"value"});
    model.assign(c.before);
    // Made between the two calls so that the first list is not counted.
    Mirror mirror(model);
    model.assign(c.after);
    QStringList expected;
    for (const auto& r : c.after) {
      expected.append(r.value(QStringLiteral("key")).toString());
    }
    EXPECT_EQ(keys(model), expected);
    EXPECT_EQ(mirror.rows(), expected);
    // The mirror holds keys only; this comparison covers the values too.
    EXPECT_EQ(model.rows(), c.after);
    EXPECT_EQ(mirror.inserted, c.inserted);
    EXPECT_EQ(mirror.removed, c.removed);
    EXPECT_EQ(mirror.moved, c.moved);
    EXPECT_EQ(mirror.changed, c.changed);
    EXPECT_EQ(mirror.resets, 0);
  }
}

TEST(KeyedListModel, ReportsOnlyTheRolesThatChangedAndKeepsTheFirstOfADuplicateKey) {
  KeyedListModel model({"value", "title"});
  model.assign({row("a")});
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QVariantMap next = row("a", 7);
  // The first row with key a wins, so the value becomes 7 and the 9 is dropped without a second
  // row or signal.
  model.assign({next, row("a", 9)});
  ASSERT_EQ(changed.size(), 1);
  // The third argument of dataChanged lists the roles. title is absent before and after, so it
  // must not be in it.
  const auto roles = changed.front().at(2).value<QList<int>>();
  ASSERT_EQ(roles.size(), 1);
  EXPECT_EQ(model.roleNames().value(roles.front()), QByteArrayLiteral("value"));
  EXPECT_EQ(model.count(), 1);
  EXPECT_EQ(model.get(0, QStringLiteral("value")).toInt(), 7);
  EXPECT_EQ(model.data(model.index(0), roles.front()).toInt(), 7);
  EXPECT_EQ(model.indexOf(QStringLiteral("a")), 0);
  EXPECT_EQ(model.indexOf(QStringLiteral("zz")), -1);
  EXPECT_FALSE(model.get(3, QStringLiteral("value")).isValid());
}

TEST(KeyedListModel, AFillReusesEachPlaceAndKeyedStepsFollowItByTheNewKeys) {
  struct Case {
    const char* name;
    QList<QVariantMap> after;
    // There is no count of moves, since fill() must make none; the loop checks for 0.
    int inserted, removed, changed;
  };
  // Three rows drawn; another list fills them: no row moves, each place keeps its row.
  const Case cases[] = {
      {"as many rows", {row("x"), row("y"), row("z")}, 0, 0, 3},
      {"fewer rows leave from the end", {row("x")}, 0, 2, 1},
      {"more rows come after the last", {row("x"), row("y"), row("z"), row("w"), row("v")}, 2, 0, 3},
      {"the same rows change nothing", {row("a"), row("b"), row("c")}, 0, 0, 0},
      {"a repeated key keeps its first row", {row("x"), row("x", 1), row("y")}, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyedListModel model({"value"});
    model.assign({row("a"), row("b"), row("c")});
    Mirror mirror(model);
    model.fill(c.after);
    QStringList expected;
    for (const auto& r : c.after) {
      // Keeps the first of each key as the model does: x, x, y becomes x, y. Two places change and
      // the third row is removed.
      if (!expected.contains(r.value(QStringLiteral("key")).toString())) {
        expected.append(r.value(QStringLiteral("key")).toString());
      }
    }
    EXPECT_EQ(keys(model), expected);
    EXPECT_EQ(mirror.rows(), expected) << "a view that follows the signals sees the same rows";
    EXPECT_EQ(mirror.inserted, c.inserted);
    EXPECT_EQ(mirror.removed, c.removed);
    EXPECT_EQ(mirror.moved, 0);
    EXPECT_EQ(mirror.changed, c.changed);
    EXPECT_EQ(mirror.resets, 0);

    // The rows go by their new keys from then on.
    QList<QVariantMap> reversed(c.after.rbegin(), c.after.rend());
    // assign() finds rows by key, so it works only if fill() has updated the keys. A repeated key
    // is still in this list, and again its first row counts.
    model.assign(reversed);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(keys(model), expected);
    EXPECT_EQ(mirror.rows(), expected);
  }
}

} // namespace
} // namespace torvik::keyed_list_model_test

#include "panel/KeyedRows.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::keyed_rows_test {
namespace {

struct Row {
  std::string key;
  int value = 0;
  bool operator==(const Row&) const = default;
};

using Change = RowChange<Row>;

/// Replays the steps the way a list model does.
std::vector<Row> replay(std::vector<Row> rows, const std::vector<Change>& steps) {
  for (const auto& step : steps) {
    switch (step.kind) {
    case Change::Kind::remove:
      rows.erase(rows.begin() + step.index);
      break;
    case Change::Kind::insert:
      rows.insert(rows.begin() + step.index, step.row);
      break;
    case Change::Kind::move: {
      Row moved = rows[static_cast<std::size_t>(step.index)];
      rows.erase(rows.begin() + step.index);
      rows.insert(rows.begin() + step.to, moved);
      break;
    }
    case Change::Kind::update:
      rows[static_cast<std::size_t>(step.index)] = step.row;
      break;
    }
  }
  return rows;
}

std::vector<Row> rows(const std::string& keys) {
  std::vector<Row> made;
  for (char key : keys) {
    made.push_back(Row{std::string(1, key), 0});
  }
  return made;
}

TEST(KeyedRows, StepsLeadFromTheOldRowsToTheNew) {
  struct Case {
    const char* name;
    std::vector<Row> before;
    std::vector<Row> after;
  };
  auto changed = rows("abc");
  changed[1].value = 7;
  const Case cases[] = {
      {"empty to some", {}, rows("abc")},          {"some to empty", rows("abc"), {}},
      {"reversed", rows("abcde"), rows("edcba")},  {"removed and inserted", rows("abcd"), rows("xbdy")},
      {"rotated", rows("abcdef"), rows("defabc")}, {"one value changed", rows("abc"), changed},
      {"mixed", rows("abcdefg"), rows("gxcaeq")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replay(c.before, KeyedRows<Row>::diff(c.before, c.after)), c.after);
  }
}

TEST(KeyedRows, KeptRowsAreNeverRemovedAndUnchangedListsPublishNothing) {
  KeyedRows<Row> list;
  list.assign(rows("abc"));
  std::vector<std::vector<Change>> told;
  list.changed().connect([&](const std::vector<Change>& steps) { told.push_back(steps); });

  list.assign(rows("abc"));
  EXPECT_TRUE(told.empty());

  auto next = rows("cab");
  next[0].value = 1;
  list.assign(next);
  ASSERT_EQ(told.size(), 1u);
  for (const auto& step : told[0]) {
    EXPECT_NE(step.kind, Change::Kind::remove);
    EXPECT_NE(step.kind, Change::Kind::insert);
  }
  EXPECT_EQ(list.rows(), next);
}

TEST(KeyedRows, DuplicateKeysKeepTheFirstRow) {
  KeyedRows<Row> list;
  list.assign({Row{"a", 1}, Row{"b", 2}, Row{"a", 3}});
  EXPECT_EQ(list.rows(), (std::vector<Row>{Row{"a", 1}, Row{"b", 2}}));
}

} // namespace
} // namespace torvik::keyed_rows_test

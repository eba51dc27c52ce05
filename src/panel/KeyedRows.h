#pragma once

#include "platform/Signal.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace torvik {

/// One step of turning a keyed list into its next state. Steps apply in order; each index is
/// valid for the list as the steps before it left it. A list model replays them one by one
/// (remove, insert, move, update), so rows keep their identity, hover and scroll position.
template <class Row> struct RowChange {
  enum class Kind { remove, insert, move, update };

  Kind kind = Kind::update;
  int index = 0; ///< remove, insert, update: the row; move: where it comes from
  int to = 0;    ///< move: where it goes (its index once moved)
  Row row{};     ///< insert, update: the new row

  bool operator==(const RowChange&) const = default;
};

/// A list of rows identified by a stable text key (`row.key`), published as keyed updates
/// rather than as whole new lists. Main thread only.
template <class Row> class KeyedRows {
public:
  using Change = RowChange<Row>;

  const std::vector<Row>& rows() const { return m_rows; }

  /// Told after every assignment that changed something, with the steps that lead from the
  /// previous rows to the current ones.
  Signal<std::vector<Change>>& changed() { return m_changed; }

  /// Replaces the rows; of rows that share a key only the first is kept. Tells observers the
  /// steps when anything changed.
  void assign(std::vector<Row> next) {
    std::unordered_set<std::string> seen;
    std::erase_if(next, [&seen](const Row& row) { return !seen.insert(row.key).second; });
    std::vector<Change> steps = diff(m_rows, next);
    m_rows = std::move(next);
    if (!steps.empty()) {
      m_changed.emit(steps);
    }
  }

  /// Changes rows in place, keys and order kept: `change` edits a row and says whether it changed
  /// it. Observers are told of the changed rows alone, without the whole list being compared.
  template <class Change> void updateEach(Change&& change) {
    std::vector<RowChange<Row>> steps;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
      if (change(m_rows[i])) {
        const int index = static_cast<int>(i);
        steps.push_back(RowChange<Row>{RowChange<Row>::Kind::update, index, index, m_rows[i]});
      }
    }
    if (!steps.empty()) {
      m_changed.emit(steps);
    }
  }

  /// The steps that turn `before` into `after`: removals first (from the end), then, walking
  /// `after`, moves of kept rows and insertions of new ones, each followed by an update when the
  /// row's content changed.
  static std::vector<Change> diff(const std::vector<Row>& before, const std::vector<Row>& after) {
    std::vector<Change> steps;
    std::unordered_set<std::string> keep;
    for (const auto& row : after) {
      keep.insert(row.key);
    }
    std::vector<Row> current = before;
    for (int i = static_cast<int>(current.size()) - 1; i >= 0; --i) {
      if (!keep.contains(current[static_cast<std::size_t>(i)].key)) {
        steps.push_back(Change{Change::Kind::remove, i, i, Row{}});
        current.erase(current.begin() + i);
      }
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
      const Row& wanted = after[i];
      const auto at = std::find_if(current.begin() + static_cast<std::ptrdiff_t>(std::min(i, current.size())),
                                   current.end(), [&](const Row& row) { return row.key == wanted.key; });
      const int index = static_cast<int>(i);
      if (at == current.end()) {
        steps.push_back(Change{Change::Kind::insert, index, index, wanted});
        current.insert(current.begin() + index, wanted);
        continue;
      }
      const int from = static_cast<int>(at - current.begin());
      if (from != index) {
        steps.push_back(Change{Change::Kind::move, from, index, Row{}});
        Row moved = std::move(*at);
        current.erase(at);
        current.insert(current.begin() + index, std::move(moved));
      }
      if (!(current[i] == wanted)) {
        steps.push_back(Change{Change::Kind::update, index, index, wanted});
        current[i] = wanted;
      }
    }
    return steps;
  }

private:
  std::vector<Row> m_rows;
  Signal<std::vector<Change>> m_changed;
};

} // namespace torvik

#pragma once

#include "panel/PanelState.h"

namespace torvik {

/// Groups the changes of one operation: the rows are published once, when the outermost
/// operation ends, and while the panel is closed not at all: it builds them when it opens.
class PanelState::Batch {
public:
  explicit Batch(PanelState& state) : m_state(state) { ++m_state.m_batchDepth; }
  ~Batch() {
    if (--m_state.m_batchDepth > 0) {
      return;
    }
    while (m_state.m_rowsDirty || m_state.m_selectionDirty) {
      // Rows built anew carry the selection; a selection alone only marks them.
      const bool rebuild = m_state.m_rowsDirty;
      m_state.m_rowsDirty = false;
      m_state.m_selectionDirty = false;
      if (!m_state.m_isPanelOpen) {
        // Nobody sees the rows: a check's results must not cost a pass over every server each.
        m_state.m_rowsStale = m_state.m_rowsStale || rebuild;
        continue;
      }
      // Changes made while publishing (an automatic filter change) loop here, not recursively.
      ++m_state.m_batchDepth;
      if (rebuild) {
        m_state.publish();
      } else {
        m_state.publishSelection();
      }
      --m_state.m_batchDepth;
    }
  }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

private:
  PanelState& m_state;
};

/// Stores a value of an observed field; observers hear of it only when it differs.
template <class T> bool PanelState::assign(T& field, T value, PanelField which) {
  if (field == value) {
    return false;
  }
  field = std::move(value);
  notify(which);
  return true;
}

} // namespace torvik

/*
 * Decides what the ask window shows and when it closes: a pending switch plan takes over the view,
 * otherwise unexpired asks are listed. Views are built afresh from the panel state; only the
 * closing decision remembers something between calls.
 */
#include "panel/AskWindowContent.h"

#include "exchange/AskCenter.h"
#include "panel/DetailCard.h"
#include "panel/PanelState.h"
#include "panel/SwitchSheet.h"

#include <algorithm>

namespace torvik {

AskWindowView AskWindowContent::view(const PanelState& state, Date now, const std::string& home) {
  AskWindowView view;
  if (const auto& plan = state.pendingSwitch()) {
    view.mode = AskWindowView::Mode::sheet;
    view.sheet = SwitchSheet::view(state, *plan, home);
    return view;
  }
  if (state.asks() != nullptr) {
    for (const auto& ask : state.asks()->allWaiting()) {
      if (!AskCenter::isExpired(ask, now)) {
        view.rows.push_back(DetailCard::askRow(ask, true, now));
      }
    }
  }
  view.mode = view.rows.empty() ? AskWindowView::Mode::empty : AskWindowView::Mode::asks;
  return view;
}

bool AskWindowContent::answer(PanelState& state,
                              const AskWindowView& shown,
                              const std::string& id,
                              bool yes) {
  // The id must be a row of the view that was shown, and the ask is then looked up again because
  // it may have gone since.
  const bool listed = std::any_of(shown.rows.begin(), shown.rows.end(),
                                  [&id](const CardAskRowView& row) { return row.id == id; });
  const auto ask = listed && state.asks() != nullptr ? state.asks()->ask(id) : std::nullopt;
  if (!ask) {
    return false;
  }
  state.answerAsk(*ask, yes);
  return true;
}

bool AskWindowContent::shouldClose(bool waitingIsEmpty, bool planPending) {
  // The first call has nothing to compare with, so a window that starts out empty stays open.
  const bool changed = m_wasEmpty && *m_wasEmpty != waitingIsEmpty;
  m_wasEmpty = waitingIsEmpty;
  return changed && waitingIsEmpty && !planPending;
}

} // namespace torvik

/*
 * Builds what the ask window draws, carries a row's yes or no back to the panel state, and decides
 * when the window closes itself. A pending switch plan comes first; otherwise the rows are the
 * unexpired asks from the ask center. The view that was drawn is handed back to `answer`, so a row
 * can be answered only if it was on screen. Between drawings only `m_wasEmpty` is kept.
 */
#include "card/AskWindowContent.h"

#include "card/DetailCard.h"
#include "card/SwitchSheet.h"
#include "exchange/AskCenter.h"
#include "panel/PanelState.h"

#include <algorithm>

namespace torvik {

AskWindowView AskWindowContent::view(const PanelState& state, Date now, const std::string& home) {
  AskWindowView view;
  if (const auto& plan = state.pendingSwitch()) {
    view.mode = AskWindowView::Mode::sheet;
    view.sheet = SwitchSheet::view(state, *plan, home);
    // Leaves `rows` empty, so `answer` refuses every id while the sheet shows.
    return view;
  }
  if (state.asks() != nullptr) {
    for (const auto& ask : state.asks()->allWaiting()) {
      if (!AskCenter::isExpired(ask, now)) {
        view.rows.push_back(DetailCard::askRow(state, ask, true, now));
      }
    }
  }
  view.refusal = state.askRefusal();
  view.mode = view.rows.empty() ? AskWindowView::Mode::empty : AskWindowView::Mode::asks;
  return view;
}

bool AskWindowContent::waitingIsEmpty(const PanelState& state, Date now) {
  if (state.asks() == nullptr) {
    return true;
  }
  const auto waiting = state.asks()->allWaiting();
  return std::all_of(waiting.begin(), waiting.end(),
                     [now](const AgentAsk& ask) { return AskCenter::isExpired(ask, now); });
}

bool AskWindowContent::answer(PanelState& state,
                              const AskWindowView& shown,
                              const std::string& id,
                              bool yes) {
  const bool listed = std::any_of(shown.rows.begin(), shown.rows.end(),
                                  [&id](const CardAskRowView& row) { return row.id == id; });
  // Looked up again by id, since the ask may have gone after the row was drawn.
  const auto ask = listed && state.asks() != nullptr ? state.asks()->ask(id) : std::nullopt;
  if (!ask) {
    return false;
  }
  state.answerAsk(*ask, yes);
  return true;
}

bool AskWindowContent::shouldClose(bool waitingIsEmpty, bool holdsOpen) {
  // The first call after `reset` has nothing to compare with: true gives false, while false
  // followed by true closes the window unless it is held open.
  const bool changed = m_wasEmpty && *m_wasEmpty != waitingIsEmpty;
  m_wasEmpty = waitingIsEmpty;
  return changed && waitingIsEmpty && !holdsOpen;
}

} // namespace torvik

#pragma once

#include "card/CardView.h"
#include "platform/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

class PanelState;

/// What the ask window shows: the switch preview while a plan is pending, else the waiting asks
/// that can still be answered (each naming its server), else a line that nothing waits.
struct AskWindowView {
  enum class Mode { sheet, asks, empty };
  Mode mode = Mode::empty;
  std::vector<CardAskRowView> rows;
  std::optional<SwitchSheetView> sheet;
  std::optional<std::string> refusal; ///< why the last yes was declined, under the list
  std::string emptyLine = "Nothing is waiting for your answer.";
  bool operator==(const AskWindowView&) const = default;
};

/// The ask window's content, and when it closes itself.
class AskWindowContent final {
public:
  static AskWindowView view(const PanelState& state, Date now, const std::string& home);

  /// No ask waits that can still be answered at `now`.
  static bool waitingIsEmpty(const PanelState& state, Date now);

  /// The user answered the ask of a listed row; false when the row is not listed (any more).
  static bool answer(PanelState& state, const AskWindowView& shown, const std::string& id, bool yes);

  /// Told each time the window is drawn; true when the window must close: the waiting list has
  /// just become empty (not at the first drawing) while nothing holds it open: no plan is
  /// pending and no declined yes is being explained.
  bool shouldClose(bool waitingIsEmpty, bool holdsOpen);
  /// The window was shown again: the next drawing is a first one.
  void reset() { m_wasEmpty.reset(); }

private:
  std::optional<bool> m_wasEmpty;
};

} // namespace torvik

#pragma once

#include "model/ServerGroup.h"

#include <optional>
#include <string>

namespace torvik {

/// A window's rectangle in screen coordinates with y growing downwards (as the window system
/// gives them), in logical pixels.
struct CardRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool operator==(const CardRect&) const = default;
};

/// The folds of the card that start closed for every server shown.
struct CardFolds {
  bool allSources = false;  ///< "Used by" lists every declaration
  bool allTools = false;    ///< the tool list shows every used tool
  bool unusedTools = false; ///< the fold of tools not used in the usage window is open
  bool hiddenTools = false; ///< the fold of tools hidden everywhere is open

  bool operator==(const CardFolds&) const = default;
};

/// What the detail card's window keeps between showings, without any window code: the height its
/// content last reported, where the card goes beside the panel, the folds of the server shown and
/// when that server's hidden tools must be read again. One per run; the window layer asks it.
class DetailCardPresenter final {
public:
  static constexpr double kWidth = 340;
  static constexpr double kGap = 10;
  static constexpr double kStartHeight = 240;
  /// The confirm bar under the scroll area while a switch is pending.
  static constexpr double kConfirmBarHeight = 47;

  /// The card's frame beside the panel's `parent` frame, wholly inside `area` (the part of the
  /// screen the card may take): left of the panel with a gap where the area has room for both
  /// there, else right of it where it has room there, else on the side with more room, kept in the
  /// area so that it covers as little of the panel as it can; top-aligned with the panel, as tall
  /// as the content (at least 1) but never taller than the panel, and kept in the area. Without an
  /// area the card simply stands on the left.
  static CardRect frame(const CardRect& parent, double contentHeight, const std::optional<CardRect>& area);

  /// The content height last taken (whole logical pixels); 240 until the card first reports.
  double contentHeight() const { return m_contentHeight; }
  /// The card's content measured `measured` tall; a pending switch adds the confirm bar. True
  /// when the stored height changed, by a whole pixel or more, and the window must follow.
  bool reportHeight(double measured, bool switchPending);

  const CardFolds& folds() const { return m_folds; }
  /// The card shows `group`: its folds start closed when it is another server than before. True
  /// when what the tools block depends on (the name, the number of tools and of declarations)
  /// changed, so the server's hidden tools must be read again.
  bool show(const ServerGroup& group);
  /// The card was closed: the next showing starts afresh, folds closed and hidden tools read.
  void closed();
  /// Opens or closes a fold of the server shown.
  void setFolds(const CardFolds& folds) { m_folds = folds; }

private:
  double m_contentHeight = kStartHeight;
  std::optional<std::string> m_server;
  std::optional<std::string> m_toolsKey;
  CardFolds m_folds;
};

} // namespace torvik

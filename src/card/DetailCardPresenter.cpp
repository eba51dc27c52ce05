/*
 * Works out the card window's frame and tells the caller when its height or the hidden tools need
 * fresh work. frame uses only its arguments, while reportHeight and show compare new input with
 * what is stored and return true on a change. closed forgets the server and its key but keeps the
 * height, so the next show returns true.
 */
#include "card/DetailCardPresenter.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

namespace torvik {

CardRect DetailCardPresenter::frame(const CardRect& parent,
                                    double contentHeight,
                                    const std::optional<CardRect>& area) {
  double height = std::min(parent.height, std::max(contentHeight, 1.0));
  double x = parent.x - kGap - kWidth;
  // With y growing downwards the card's top simply is the panel's top.
  double y = parent.y;
  if (!area) {
    return {x, y, kWidth, height};
  }
  // With an area from 0 to 1920 and a panel at x 300, 400 wide, the left has 300 of the 350 needed
  // and the right 1220, so x becomes 710.
  const double leftRoom = parent.x - area->x;
  const double rightRoom = area->right() - parent.right();
  if (leftRoom < kGap + kWidth) {
    if (rightRoom >= kGap + kWidth) {
      x = parent.right() + kGap;
    } else {
      // Room on neither side: over the panel's edge on the side with more room, no further.
      x = rightRoom > leftRoom ? area->right() - kWidth : area->x;
    }
  }
  // The inner max keeps the upper bound from falling below the lower one in a narrow area, which
  // std::clamp doesn't allow.
  x = std::clamp(x, area->x, std::max(area->x, area->right() - kWidth));
  height = std::min(height, std::max(area->height, 1.0));
  y = std::clamp(y, area->y, std::max(area->y, area->bottom() - height));
  return {x, y, kWidth, height};
}

bool DetailCardPresenter::reportHeight(double measured, bool switchPending) {
  const double height = std::ceil(measured + (switchPending ? kConfirmBarHeight : 0.0));
  if (!std::isfinite(height) || std::abs(height - m_contentHeight) < 1.0) {
    return false;
  }
  m_contentHeight = height;
  return true;
}

bool DetailCardPresenter::show(const ServerGroup& group) {
  if (m_server != group.name) {
    m_server = group.name;
    m_folds = {};
  }
  const std::string key = group.name + "|" + Numbers::text(static_cast<uint64_t>(group.tools.size())) + "|" +
                          Numbers::text(static_cast<uint64_t>(group.sources.size()));
  if (m_toolsKey == key) {
    return false;
  }
  m_toolsKey = key;
  return true;
}

void DetailCardPresenter::closed() {
  m_server.reset();
  m_toolsKey.reset();
  m_folds = {};
}

} // namespace torvik

#include "card/DetailCardPresenter.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

namespace torvik {

CardRect DetailCardPresenter::frame(const CardRect& parent,
                                    double contentHeight,
                                    const std::optional<CardRect>& screen) {
  double x = parent.x - kGap - kWidth;
  if (screen && x < screen->x) {
    x = parent.right() + kGap;
    if (x + kWidth > screen->right()) {
      x = screen->x;
    }
  }
  const double height = std::min(parent.height, std::max(contentHeight, 1.0));
  // With y growing downwards the card's top simply is the panel's top.
  return {x, parent.y, kWidth, height};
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

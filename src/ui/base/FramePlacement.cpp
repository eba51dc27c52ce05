#include "ui/base/FramePlacement.h"

#include <algorithm>

namespace torvik::FramePlacement {

QMargins expectedFrame(const QMargins& known) {
  return known.isNull() ? kUnframedAllowance : known;
}

QSize fittedContent(const QRect& area, QSize content, const QMargins& frame, int minimumHeight) {
  const int room = area.height() - frame.top() - frame.bottom();
  return {content.width(), std::min(content.height(), std::max(minimumHeight, room))};
}

QPoint frameTopLeft(const QRect& area, QSize content, const QMargins& frame) {
  const QSize framed = content.grownBy(frame);
  // Half of what is left over on each side; the far edge first, so the near one wins.
  const auto place = [](int start, int length, int size) {
    const int centred = start + (length - size) / 2;
    return std::max(start, std::min(centred, start + length - size));
  };
  return {place(area.x(), area.width(), framed.width()), place(area.y(), area.height(), framed.height())};
}

} // namespace torvik::FramePlacement

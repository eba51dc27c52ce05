/*
 * Decides whether a widget's frame lies wholly on the screens and, if not, finds the nearest place
 * on one of them. Screens without area are dropped first; the frame is then cut down screen by
 * screen, and only when some of it remains is it clamped into each screen in turn and the smallest
 * move kept.
 */
#include "widgets/core/OnScreen.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace torvik::OnScreen {
namespace {

bool isEmpty(const DesktopRect& r) {
  return r.width <= 0 || r.height <= 0;
}

/// What is left of `piece` outside `hole`: at most four rectangles.
void subtract(const DesktopRect& piece, const DesktopRect& hole, std::vector<DesktopRect>& out) {
  // The edges of the overlap: a piece {0,0,100,100} and a hole {60,0,100,100} share x 60 to 100,
  // which leaves only the left part {0,0,60,100}.
  const int left = std::max(piece.x, hole.x);
  const int top = std::max(piece.y, hole.y);
  const int right = std::min(piece.x + piece.width, hole.x + hole.width);
  const int bottom = std::min(piece.y + piece.height, hole.y + hole.height);
  if (left >= right || top >= bottom) {
    out.push_back(piece);
    return;
  }
  const int pieceRight = piece.x + piece.width;
  const int pieceBottom = piece.y + piece.height;
  // Above and below take the full width, left and right only the height of the overlap, so the
  // parts never overlap one another.
  const DesktopRect parts[] = {
      {piece.x, piece.y, piece.width, top - piece.y},       // above
      {piece.x, bottom, piece.width, pieceBottom - bottom}, // below
      {piece.x, top, left - piece.x, bottom - top},         // left
      {right, top, pieceRight - right, bottom - top},       // right
  };
  for (const DesktopRect& part : parts) {
    if (!isEmpty(part)) {
      out.push_back(part);
    }
  }
}

/// Whether every pixel of the widget is on some screen.
bool covered(const DesktopRect& widget, const std::vector<DesktopRect>& screens) {
  // A frame without area overlaps nothing, so it never counts as covered and goes on to be
  // clamped.
  std::vector<DesktopRect> uncovered = {widget};
  for (const DesktopRect& screen : screens) {
    std::vector<DesktopRect> rest;
    for (const DesktopRect& piece : uncovered) {
      subtract(piece, screen, rest);
    }
    uncovered = std::move(rest);
    if (uncovered.empty()) {
      return true;
    }
  }
  return false;
}

// With an area of 0 to 1920, start 1900 and length 170 give 1750; length 2000 gives -80, which the
// outer max raises to 0.
int clampInto(int start, int length, int areaStart, int areaLength) {
  // Larger than the area: its start edge stays reachable.
  return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

DesktopPoint reachable(const DesktopRect& widget, const std::vector<DesktopRect>& screens) {
  const DesktopPoint here{widget.x, widget.y};
  std::vector<DesktopRect> usable;
  std::copy_if(screens.begin(), screens.end(), std::back_inserter(usable),
               [](const DesktopRect& screen) { return !isEmpty(screen); });
  if (usable.empty() || covered(widget, usable)) {
    return here;
  }
  DesktopPoint best = here;
  int64_t shortest = std::numeric_limits<int64_t>::max();
  for (const DesktopRect& screen : usable) {
    const DesktopPoint moved{clampInto(widget.x, widget.width, screen.x, screen.width),
                             clampInto(widget.y, widget.height, screen.y, screen.height)};
    // Widened before subtracting: the square of a distance beyond 46340 no longer fits an int.
    const int64_t dx = int64_t{moved.x} - widget.x;
    const int64_t dy = int64_t{moved.y} - widget.y;
    // On equal distances the screen earlier in the list wins.
    if (dx * dx + dy * dy < shortest) {
      shortest = dx * dx + dy * dy;
      best = moved;
    }
  }
  return best;
}

} // namespace torvik::OnScreen

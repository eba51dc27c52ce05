/*
 * Answers each request for a colour with its dark or its light value, chosen by the scheme, and
 * keeps no state. The ring's fine arcs and its track are built from the healthy and primary
 * colours with the opacity replaced, so a change to either of those also shows in the ring.
 */
#include "widgets/core/WidgetColors.h"

namespace torvik::WidgetColors {
namespace {

WidgetColor pick(WidgetScheme scheme, WidgetColor dark, WidgetColor light) {
  return scheme == WidgetScheme::dark ? dark : light;
}

WidgetColor withOpacity(WidgetColor color, double opacity) {
  color.opacity = opacity;
  return color;
}

} // namespace

WidgetColor healthy(WidgetScheme scheme) {
  return pick(scheme, {147, 201, 166}, {61, 139, 85});
}

WidgetColor degraded(WidgetScheme scheme) {
  return pick(scheme, {220, 194, 122}, {184, 134, 11});
}

WidgetColor broken(WidgetScheme scheme) {
  return pick(scheme, {223, 156, 156}, {181, 69, 69});
}

WidgetColor secondary(WidgetScheme scheme) {
  return pick(scheme, {255, 255, 255, 0.58}, {0, 0, 0, 0.62});
}

WidgetColor primary(WidgetScheme scheme) {
  return pick(scheme, {255, 255, 255}, {0, 0, 0});
}

WidgetColor arc(RingArcs::Kind kind, WidgetScheme scheme) {
  switch (kind) {
  case RingArcs::Kind::broken:
    return broken(scheme);
  case RingArcs::Kind::attention:
    return degraded(scheme);
  case RingArcs::Kind::fine:
    break;
  }
  // Only `fine` leaves the switch; 0.75 replaces the opacity of 1 that healthy() gives in both
  // schemes.
  return withOpacity(healthy(scheme), 0.75);
}

WidgetColor track(WidgetScheme scheme) {
  return withOpacity(primary(scheme), scheme == WidgetScheme::dark ? 0.12 : 0.09);
}

WidgetColor backdrop(WidgetScheme scheme, bool translucent) {
  const double opacity = translucent ? 0.86 : 1.0;
  return pick(scheme, {40, 40, 44, opacity}, {246, 246, 248, opacity});
}

} // namespace torvik::WidgetColors

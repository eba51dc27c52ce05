#pragma once

#include "widgets/core/RingArcs.h"

#include <cstdint>

namespace torvik {

/// The light or dark look a widget is drawn in.
enum class WidgetScheme { light, dark };

/// A colour in sRGB with its opacity.
struct WidgetColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  double opacity = 1;

  bool operator==(const WidgetColor&) const = default;
};

/// The widgets' colours for each scheme.
namespace WidgetColors {

WidgetColor healthy(WidgetScheme scheme);
WidgetColor degraded(WidgetScheme scheme);
WidgetColor broken(WidgetScheme scheme);
/// Every secondary line of the widgets.
WidgetColor secondary(WidgetScheme scheme);
/// The text and glyphs that are not coloured by health.
WidgetColor primary(WidgetScheme scheme);
/// The colour of an arc of the ring.
WidgetColor arc(RingArcs::Kind kind, WidgetScheme scheme);
/// The ring's track under the arcs.
WidgetColor track(WidgetScheme scheme);
/// The rounded backdrop of a placed widget; `translucent` where a compositor can blend it with
/// the desktop behind.
WidgetColor backdrop(WidgetScheme scheme, bool translucent);

} // namespace WidgetColors
} // namespace torvik

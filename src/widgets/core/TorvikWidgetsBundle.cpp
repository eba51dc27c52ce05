/*
 * Holds the fixed table of widgets and translates between its entries and their names. Look-ups by
 * name match exactly and give a pointer into the table, or null for a name not listed. Families
 * have two sets of names, long and short, each with its own look-up.
 */
#include "widgets/core/TorvikWidgetsBundle.h"

namespace torvik {
namespace {

constexpr std::array<WidgetFamily, 1> kSmallOnly = {WidgetFamily::systemSmall};
constexpr std::array<WidgetFamily, 1> kMediumOnly = {WidgetFamily::systemMedium};
constexpr std::array<WidgetFamily, 2> kBoth = {WidgetFamily::systemSmall, WidgetFamily::systemMedium};

// The second field of an entry is written into the widgets file as its "kind": if it changes,
// widgets already stored are no longer recognised.
constexpr std::array<TorvikWidget, 3> kWidgets = {{
    {WidgetKind::status, "TorvikStatusWidget", "status", "torvik Status",
     "Overall server health at a glance.", kSmallOnly},
    {WidgetKind::problems, "TorvikProblemsWidget", "problems", "torvik Problems",
     "The servers that need you, worst first.", kMediumOnly},
    {WidgetKind::agents, "TorvikAgentsWidget", "agents", "torvik Agents",
     "Each agent's servers, at a glance.", kBoth},
}};

} // namespace

bool TorvikWidget::supports(WidgetFamily family) const {
  for (const WidgetFamily supported : families) {
    if (supported == family) {
      return true;
    }
  }
  return false;
}

namespace TorvikWidgetsBundle {

std::span<const TorvikWidget> widgets() {
  return kWidgets;
}

const TorvikWidget& widget(WidgetKind id) {
  for (const TorvikWidget& w : kWidgets) {
    if (w.id == id) {
      return w;
    }
  }
  // A reference must refer to something, so an id not in the table gives the first entry, the
  // status widget; byKind() gives null instead.
  return kWidgets.front();
}

const TorvikWidget* byKind(std::string_view kind) {
  for (const TorvikWidget& w : kWidgets) {
    if (w.kind == kind) {
      return &w;
    }
  }
  return nullptr;
}

const TorvikWidget* byShortName(std::string_view shortName) {
  for (const TorvikWidget& w : kWidgets) {
    if (w.shortName == shortName) {
      return &w;
    }
  }
  return nullptr;
}

// Anything but the small family reads "systemMedium", so a further family would need its own case
// here, in familyNamed() and in size().
std::string_view familyName(WidgetFamily family) {
  return family == WidgetFamily::systemSmall ? "systemSmall" : "systemMedium";
}

// The inverse of familyName(), used when stored widgets are read; "small" gives none here, as it
// belongs to the short names.
std::optional<WidgetFamily> familyNamed(std::string_view name) {
  if (name == "systemSmall") {
    return WidgetFamily::systemSmall;
  }
  if (name == "systemMedium") {
    return WidgetFamily::systemMedium;
  }
  return std::nullopt;
}

std::optional<WidgetFamily> familyFromShortName(std::string_view name) {
  if (name == "small") {
    return WidgetFamily::systemSmall;
  }
  if (name == "medium") {
    return WidgetFamily::systemMedium;
  }
  return std::nullopt;
}

WidgetSize size(WidgetFamily family) {
  // Both have the same height; the medium width is two small ones and 24 between them, 2 * 170 +
  // 24 = 364.
  return family == WidgetFamily::systemSmall ? WidgetSize{170, 170} : WidgetSize{364, 170};
}

} // namespace TorvikWidgetsBundle
} // namespace torvik

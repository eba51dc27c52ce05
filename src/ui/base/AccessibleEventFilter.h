#pragma once

class QAccessibleEvent;

namespace torvik::AccessibleEventFilter {

/// Where the events that pass go; none for the desktop's bridge (a test hands a stand-in).
using Receiver = void (*)(QAccessibleEvent* event);

/// Puts the filter in front of `receiver`: every accessibility event Qt sends passes through
/// `passes` first. `UiSetup::configureApplication` installs it in front of the desktop's bridge.
void install(Receiver receiver = nullptr);

/// Whether assistive technology is told of the event: not when it is of a Qt Quick item that is in
/// no window. Such an item is in no accessible tree, so there is nothing to tell; and an item being
/// destroyed is one: Qt Quick still says that it shows or hides as it leaves its parent, when its
/// own parts are gone already and what the bridge then asks of it (its role, which a control of
/// Qt's asks its destroyed part) reads freed memory.
bool passes(const QAccessibleEvent& event);

} // namespace torvik::AccessibleEventFilter

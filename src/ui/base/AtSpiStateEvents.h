#pragma once

class QAccessibleEvent;

/// The state changes that Qt 6.4's bridge to the desktop's accessibility bus (AT-SPI) leaves out:
/// it tells a screen reader only of checked, enabled and active. A fold that opens, or a row that
/// becomes selected, says so to Qt, and nothing reaches the screen reader. These are sent here as
/// the bridge sends its own: a StateChanged signal from the bridge's own connection, at the path
/// under which the bridge offers the element.
namespace torvik::AtSpiStateEvents {

/// Sends the expanded, collapsed and selected changes of `event` that the bridge drops; nothing
/// for any other event, nor while no bridge is connected.
void sendDropped(QAccessibleEvent& event);

} // namespace torvik::AtSpiStateEvents

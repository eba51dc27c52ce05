#pragma once

class QAccessibleEvent;
class QWindow;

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
/// Qt's asks its destroyed part) reads freed memory. Nor when its item is kept out of the
/// accessible tree (`Accessible.ignored`: another element speaks for it, and Qt's parts of it would
/// be heard without a name), nor when it is what an item says as it and the view around it are
/// being made (its name, state or showing: no change to say, and hundreds of them for a pane of
/// rows, each of which a screen reader asks about before the move of the keyboard after them). Nor
/// when it is a showing or hiding inside a row whose showing follows its list
/// (`kShowingFollowsTheList`).
bool passes(const QAccessibleEvent& event);

/// Holds the focus events of `window`'s elements from now on, while the window's keyboard is on its
/// way to a control that is not placed yet (back from a window beside it that hid): the window
/// that turns active meanwhile would say the control it had before. Only the last one held is told,
/// at `releaseFocus`, and only when its element still has the keyboard; after `ms` milliseconds it
/// is released anyway. A focus of another window's element ends the hold: the keyboard arrived.
void holdFocus(QWindow* window, int ms);
/// The window's keyboard is placed: the focus held last is told, where it still holds.
void releaseFocus();

/// The element's next focus event is told also where it has the keyboard already and was told
/// last: it is said again on purpose (`AccessibleElement::tellCurrent`).
void tellAgain(QObject* element);

/// The name of the property a list sets true when its selected row is heard as the focus while the
/// list has the keyboard (`AccessibleElement::current`). Such a list's own taking of the keyboard
/// is held until the end of the turn of the event loop and dropped once a focus event follows it
/// (its row's, heard instead): one move of the keyboard is one focus event. A second focus event of
/// the same element in one turn is dropped too.
inline constexpr const char* kHeardAsItsRow = "focusHeardAsItsRow";

/// The name of the property a list's row (its delegate) sets true when it shows only while it is
/// in the list's sight. Its showing and hiding, and its elements', are not told: they follow the
/// list as it scrolls or narrows, the rows a search lets go are destroyed a keystroke later, before
/// a screen reader could ask what showed, and a screen reader says no such change of a row; it
/// reads a row's showing when it comes to the row.
inline constexpr const char* kShowingFollowsTheList = "showingFollowsTheList";

} // namespace torvik::AccessibleEventFilter

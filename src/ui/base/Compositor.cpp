/*
 * Finds out whether translucent windows can be blended with what lies behind them, by platform
 * name and, on X11, by asking the server who owns a selection. Each X11 query waits for its reply,
 * and a failed one counts as no compositor.
 */
#include "ui/base/Compositor.h"

#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace torvik::Compositor {

namespace {

bool x11SelectionOwned(xcb_connection_t* connection) {
  static constexpr char kName[] = "_NET_WM_CM_S0";
  // The 1 asks only for an existing atom, so looking does not create it. The length, 13, leaves
  // out the terminating zero.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) {
    return false;
  }
  // Copied out before the reply is freed; xcb leaves freeing replies to the caller.
  const xcb_atom_t name = atom->atom;
  std::free(atom);
  if (name == XCB_ATOM_NONE) {
    return false; // nobody ever claimed it
  }
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
  if (owner == nullptr) {
    return false;
  }
  const bool owned = owner->owner != XCB_NONE;
  std::free(owner);
  return owned;
}

} // namespace

bool running() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QStringLiteral("wayland"))) {
    return true;
  }
  if (platform == QStringLiteral("xcb")) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr && x11->connection() != nullptr && x11SelectionOwned(x11->connection());
  }
  return false;
}

} // namespace torvik::Compositor

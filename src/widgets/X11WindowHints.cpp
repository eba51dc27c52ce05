/*
 * Asks an X11 window manager to leave a window out of the task bar and the pager. Before the
 * window is mapped, the wish is written into its state property; afterwards it goes as a client
 * message to the root window.
 */
#include "widgets/X11WindowHints.h"

#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <cstring>
#include <xcb/xcb.h>

namespace torvik::X11WindowHints {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  // The 0 lets the server create a name it does not know yet, so no atom comes back only when the
  // request fails.
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

} // namespace

void skipTaskbarAndPager(QWindow& window, bool mapped) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) {
    return;
  }
  xcb_connection_t* connection = x11->connection();
  // winId() creates the native window when there is none, which makes the call before the first
  // show possible.
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
  const std::array<xcb_atom_t, 2> wanted = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                            atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
  constexpr xcb_atom_t kNone = XCB_ATOM_NONE;
  if (state == kNone || wanted[0] == kNone || wanted[1] == kNone) {
    return;
  }
  if (!mapped) {
    // Appending keeps the states already in the property; replacing would drop them.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(wanted.size()), wanted.data());
  } else {
    // A mapped window's state is the window manager's: it is asked, as the window-manager
    // hints specify, by a message to the root window.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = state;
    message.data.data32[0] = 1; // add
    message.data.data32[1] = wanted[0];
    message.data.data32[2] = wanted[1];
    message.data.data32[3] = 1; // from an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
  }
  // xcb buffers requests, so without the flush they could wait until something else is sent.
  xcb_flush(connection);
}

} // namespace torvik::X11WindowHints

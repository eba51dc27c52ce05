/*
 * Brings a window forward in steps whose order matters. On X11 the token and its time are put on
 * the window before it is shown, and a timed activation message follows Qt's own request. Under
 * Wayland the token goes into the environment before Qt is asked to activate. Other platforms, and
 * an empty token, get Qt's plain calls alone.
 */
#include "ui/desktop/DesktopWindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <charconv>
#include <cstdlib>
#include <xcb/xcb.h>

namespace torvik {
namespace {

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply. The 0 lets the server create a name it does not know yet, so none
// comes back only when the request fails.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  // The reply is malloc'ed by xcb and owned by the caller; freeing null is harmless.
  free(reply);
  return found;
}

// Takes the first screen's root, or none when the setup lists no screen.
xcb_window_t rootOf(xcb_connection_t* connection) {
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

/// Marks the window with the startup id and the time of the click behind it, before it is mapped.
void markWindow(xcb_connection_t* connection,
                xcb_window_t window,
                const std::string& token,
                std::optional<uint32_t> time) {
  const xcb_atom_t startupID = atom(connection, "_NET_STARTUP_ID");
  const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
  if (startupID != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
    // The format of 8 makes the length a count of bytes, so the token needs no terminator.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, startupID, utf8, 8,
                        static_cast<uint32_t>(token.size()), token.data());
  }
  if (time) {
    const xcb_atom_t userTime = atom(connection, "_NET_WM_USER_TIME");
    if (userTime != XCB_ATOM_NONE) {
      xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, userTime, XCB_ATOM_CARDINAL, 32, 1,
                          &*time);
    }
  }
}

/// Asks the window manager to activate the window for a user action at `time`.
void requestActive(xcb_connection_t* connection, xcb_window_t window, uint32_t time) {
  const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
  const xcb_window_t root = rootOf(connection);
  if (active == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) {
    return;
  }
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = active;
  event.data.data32[0] = 1; // the request comes from an application
  event.data.data32[1] = time;
  // Sent to the root with the substructure masks, since the window manager listens there and not
  // on the window itself.
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

} // namespace

std::optional<uint32_t> DesktopWindowActivation::startupTime(const std::string& token) {
  const auto at = token.rfind("_TIME");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  // Skips the five characters of "_TIME". The last occurrence was searched for, so an earlier one
  // in the id does no harm.
  const char* first = token.data() + at + 5;
  const char* last = token.data() + token.size();
  uint32_t time = 0;
  const auto [end, error] = std::from_chars(first, last, time);
  // The digits must run to the end and fit 32 bits: "a_TIME123" gives 123, while "a_TIME",
  // "a_TIME12x" and "a_TIME4294967296" give none. Zero is refused too, as X11 reads it as the
  // current time and not as that of a click.
  if (error != std::errc() || end != last || first == last || time == 0) {
    return std::nullopt;
  }
  return time;
}

void DesktopWindowActivation::activate(QWindow& window, const std::string& token) {
  xcb_connection_t* connection =
      !token.empty() && QGuiApplication::platformName() == QStringLiteral("xcb") ? x11Connection() : nullptr;
  const std::optional<uint32_t> time = connection ? startupTime(token) : std::nullopt;
  if (connection) {
    // `winId()` creates the native window if there is none yet, so the properties can be set
    // before `show()` maps it.
    markWindow(connection, static_cast<xcb_window_t>(window.winId()), token, time);
  } else if (!token.empty() && QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) {
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
  }
  window.show();
  window.raise();
  window.requestActivate();
  if (connection && time) {
    requestActive(connection, static_cast<xcb_window_t>(window.winId()), *time);
    // xcb only queues the event; without the flush it could sit in the buffer until something else
    // is sent.
    xcb_flush(connection);
  }
}

} // namespace torvik

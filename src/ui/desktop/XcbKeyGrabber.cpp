/*
 * Turns one panel shortcut into key grabs on the X root window and queues a call to `onPressed`
 * for each matching press. grab() looks up the key codes, requests the grabs and records the codes
 * and modifiers; nativeEventFilter() matches presses against that record, and release() ungrabs
 * from it. An empty m_keyCodes stands for no grab. The connection must still be open when the
 * grabber is destroyed, since the destructor releases through it.
 */
#include "ui/desktop/XcbKeyGrabber.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace torvik {
namespace {

// Lock modifiers that must not change whether the shortcut fires.
constexpr uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Has to cover the same bits as kLockMasks, or a press from a granted lock variant would not match
// in nativeEventFilter().
constexpr uint16_t kIgnoredMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

} // namespace

std::unique_ptr<XcbKeyGrabber> XcbKeyGrabber::forApplication() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) {
    return nullptr;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  if (!screens.rem) {
    return nullptr;
  }
  return std::make_unique<XcbKeyGrabber>(connection, screens.data->root);
}

XcbKeyGrabber::XcbKeyGrabber(xcb_connection_t* connection, uint32_t rootWindow)
    : m_connection(connection), m_root(rootWindow) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbKeyGrabber::~XcbKeyGrabber() {
  release();
  // The application object may already be gone by now.
  if (QCoreApplication::instance()) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

std::vector<uint8_t> XcbKeyGrabber::keyCodesFor(uint32_t keySym) const {
  const xcb_setup_t* setup = xcb_get_setup(m_connection);
  // Both ends count: key codes 8 to 255 make 248.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
  std::vector<uint8_t> codes;
  if (!reply) {
    return codes;
  }
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
  const int perCode = reply->keysyms_per_keycode;
  for (int code = 0; code < count; ++code) {
    for (int column = 0; column < perCode; ++column) {
      // The reply is one flat table, perCode symbols to a key code: with 7 columns, the third key
      // code starts at index 14.
      if (symbols[code * perCode + column] == keySym) {
        codes.push_back(static_cast<uint8_t>(setup->min_keycode + code));
        break;
      }
    }
  }
  std::free(reply);
  return codes;
}

bool XcbKeyGrabber::grab(const PanelShortcut& shortcut) {
  // Runs before the checks below, so a failed grab() also leaves the previous shortcut released.
  release();
  const auto keySym = PanelShortcut::x11KeySym(shortcut.keyCode);
  if (!keySym) {
    return false;
  }
  const std::vector<uint8_t> codes = keyCodesFor(*keySym);
  if (codes.empty()) {
    return false;
  }
  const auto modifiers = static_cast<uint16_t>(PanelShortcut::x11Modifiers(shortcut.modifiers));
  // All requests go out before the first check, so the waits overlap: two key codes make eight
  // requests.
  std::vector<xcb_void_cookie_t> cookies;
  for (const uint8_t code : codes) {
    for (const uint16_t lock : kLockMasks) {
      cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, modifiers | lock, code,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
  }
  bool refused = false;
  for (const xcb_void_cookie_t cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
      refused = true;
      std::free(error);
    }
  }
  // Recorded even after a refusal, because release() ungrabs only what these two fields describe.
  m_keyCodes = codes;
  m_modifiers = modifiers;
  if (refused) {
    // Give back the variants that were granted: a partial grab would fire only sometimes.
    release();
    return false;
  }
  return true;
}

void XcbKeyGrabber::release() {
  for (const uint8_t code : m_keyCodes) {
    for (const uint16_t lock : kLockMasks) {
      xcb_ungrab_key(m_connection, code, m_root, m_modifiers | lock);
    }
  }
  if (!m_keyCodes.empty()) {
    // Ungrab requests sit in the connection's buffer until flushed.
    xcb_flush(m_connection);
  }
  m_keyCodes.clear();
}

bool XcbKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || m_keyCodes.empty()) {
    return false;
  }
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks events sent by another client; the low seven hold the type.
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
    return false;
  }
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  // 0xff drops the pointer button bits: Control with Num Lock and the left button is 0x114, which
  // leaves 0x04.
  const bool ours = press->event == m_root && (press->state & ~kIgnoredMasks & 0xff) == m_modifiers &&
                    std::find(m_keyCodes.begin(), m_keyCodes.end(), press->detail) != m_keyCodes.end();
  if (!ours) {
    return false;
  }
  // Not inside Qt's event dispatch: the action may open windows.
  QMetaObject::invokeMethod(
      &m_context,
      [this] {
        if (onPressed) {
          onPressed();
        }
      },
      Qt::QueuedConnection);
  return true;
}

} // namespace torvik

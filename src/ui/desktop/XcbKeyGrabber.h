#pragma once

#include "ui/desktop/KeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace torvik {

/// The shortcut as an exclusive key grab on the X server's root window.
///
/// The X server refuses a grab that another client holds (BadAccess), which is exactly "taken".
/// The grab is made for every key code that yields the key symbol, and for each with and without
/// Caps Lock and Num Lock, so those locks do not disable the shortcut. Key presses arrive through
/// Qt's native event filter on the main thread.
class XcbKeyGrabber final : public KeyGrabber, private QAbstractNativeEventFilter {
public:
  /// The grabber on Qt's own connection; none when the application does not run on X11.
  static std::unique_ptr<XcbKeyGrabber> forApplication();

  XcbKeyGrabber(xcb_connection_t* connection, uint32_t rootWindow);
  ~XcbKeyGrabber() override;

  bool grab(const PanelShortcut& shortcut) override;
  void release() override;
  /// The X server frees a key when the client that grabbed it lets go or ends.
  bool canRetry() const override { return true; }

private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  std::vector<uint8_t> keyCodesFor(uint32_t keySym) const;

  xcb_connection_t* m_connection;
  uint32_t m_root;
  std::vector<uint8_t> m_keyCodes;
  uint16_t m_modifiers = 0;
  QObject m_context; ///< queued presses die with the grabber
};

} // namespace torvik

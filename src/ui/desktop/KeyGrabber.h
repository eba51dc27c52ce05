#pragma once

#include "panel/PanelShortcut.h"

#include <functional>

namespace torvik {

/// Why the desktop refused a grab.
enum class GrabRefusal {
  taken,      ///< the desktop refused this shortcut: another program holds it, or it was declined
  notOffered, ///< the desktop lets no program set a global shortcut, whichever it is
};

/// A desktop-wide key grab: one shortcut at a time, held exclusively.
class KeyGrabber {
public:
  virtual ~KeyGrabber() = default;
  /// Grabs the shortcut for this application alone; false when the desktop refuses it (another
  /// program holds it) or cannot grab keys at all. A desktop that answers later may still refuse
  /// a grab accepted here, through `onRefused`.
  virtual bool grab(const PanelShortcut& shortcut) = 0;
  /// Gives up the grab; nothing when none is held.
  virtual void release() = 0;
  /// Whether a refused grab may succeed later without the user doing anything (a key another
  /// program holds is free once it lets go), so it is worth asking again now and then. A grab
  /// that may ask the user each time it is made is never asked again on its own.
  virtual bool canRetry() const { return false; }
  /// Whether the grab is kept while the shortcut is being recorded, its presses ignored, rather
  /// than given up and taken again: a grab that may ask the user each time it is taken.
  virtual bool keepsGrabWhileRecording() const { return false; }
  /// Why the last grab was refused, by `grab` or later through `onRefused`.
  virtual GrabRefusal refusal() const { return GrabRefusal::taken; }
  /// Called on the main thread each time the grabbed shortcut is pressed.
  std::function<void()> onPressed;
  /// Called on the main thread when the desktop refuses or drops the grab after `grab` accepted
  /// it; the grab is then gone, as after `release`.
  std::function<void()> onRefused;
};

/// A desktop where keys cannot be grabbed: every grab is refused, as no shortcut is offered there.
class NoKeyGrabber final : public KeyGrabber {
public:
  bool grab(const PanelShortcut&) override { return false; }
  void release() override {}
  GrabRefusal refusal() const override { return GrabRefusal::notOffered; }
};

} // namespace torvik

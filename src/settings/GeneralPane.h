#pragma once

#include "model/ProbeInterval.h"
#include "panel/PanelShortcut.h"
#include "platform/Loop.h"
#include "platform/Paths.h"
#include "platform/Signal.h"
#include "platform/UserDefaults.h"
#include "settings/IntervalSlider.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvik {

class PanelUsage;
class SettingsEngine;

/// Starting torvik when the user logs in, as the desktop records it. Implemented by the
/// desktop side (the autostart entry); tests hand in their own.
class LoginItem {
public:
  virtual ~LoginItem() = default;
  /// The desktop starts this torvik at login now.
  virtual bool isEnabled() const = 0;
  /// Turns it on or off; the message of a failure, none on success.
  virtual std::optional<std::string> setEnabled(bool enabled) = 0;
};

/// The one caption line under a group of the settings' controls.
struct CaptionLine {
  enum class Tone {
    explanation, ///< tertiary text
    warning,     ///< warning colour
    error,       ///< error colour
  };
  std::string text;
  Tone tone = Tone::explanation;
  bool operator==(const CaptionLine&) const = default;
};

/// What the desktop made of the last grab of the panel's shortcut, as the caption line words it.
enum class ShortcutGrab {
  usable,     ///< held, or not refused
  taken,      ///< refused: another program holds the shortcut
  notOffered, ///< refused: the desktop lets no program set a global shortcut
};

/// The General tab: appearance, usage counting, the check interval, open at login and the
/// panel's shortcut. Every choice but the login item is a preference that other parts of the
/// application read; the pane writes it and tells the engine and the usage store what they
/// must hear at once. Main thread.
class GeneralPane {
public:
  struct Services {
    Loop& loop;
    std::shared_ptr<UserDefaults> store;
    SettingsEngine* engine = nullptr; ///< none: interval changes are only stored
    PanelUsage* usage = nullptr;      ///< none: usage-window changes are only stored
    LoginItem* login = nullptr;
    /// Whether the widgets' folder can be created or written.
    std::function<bool()> widgetsFolderUsable;
  };

  /// What decides the caption line, in the order its rows are tried.
  struct CaptionInputs {
    std::optional<std::string> launchError;
    bool launchNeedsApproval = false; ///< never on this desktop; kept for the order of the rows
    bool hotKeyOn = true;
    ShortcutGrab grab = ShortcutGrab::usable;
    PanelShortcut shortcut;
    bool widgetsFolderUsable = true;
    ProbeInterval shownInterval = ProbeInterval::fifteenMinutes;
  };

  explicit GeneralPane(Services services);

  /// The appearance options: value and title.
  static const std::vector<std::pair<std::string, std::string>>& themeOptions();
  /// The stored theme; "system" for anything that is not one of the options.
  std::string theme() const;
  void setTheme(const std::string& value);

  /// The usage counts toggle: on while a usage window is stored.
  bool usageCounting() const;
  /// On stores 30 days, off stores 0; a change tells the usage store.
  void setUsageCounting(bool on);

  IntervalSlider& slider() { return m_slider; }
  const IntervalSlider& slider() const { return m_slider; }

  /// The login item as the desktop reports it after the last read or change.
  bool launchAtLogin() const { return m_launchAtLogin; }
  /// The message of the last failed change; none after a successful one.
  const std::optional<std::string>& launchError() const { return m_launchError; }
  /// Reads the login item again (the pane appeared or its window came forward).
  void readLoginItem();
  /// Asks for the login item on or off; the toggle then shows what the desktop reports.
  void setLaunchAtLogin(bool on);
  /// Another tab was chosen: the pane's own view states go, as the pane is made anew when it is
  /// shown again (a drag or glide of the slider ends without storing, a failed login change is no
  /// longer reported); the preferences keep their values.
  void left();

  /// The shortcut switch.
  bool hotKeyOn() const;
  void setHotKeyOn(bool on);
  /// The stored shortcut, or Control-Option-M.
  PanelShortcut shortcut() const;
  /// Stores a shortcut the recorder reported.
  void pick(const PanelShortcut& shortcut);
  /// The shortcut row's tooltip.
  std::string shortcutHelp() const;

  /// The caption line for the pane's state now; `grab` comes from the global hot key.
  CaptionLine caption(ShortcutGrab grab) const;
  /// The first row of the caption table that applies.
  static CaptionLine captionFor(const CaptionInputs& inputs);

  /// Told when any value the pane shows changed through it.
  Signal<>& changed() { return m_changed; }

private:
  void storeInterval(ProbeInterval interval);

  Services m_services;
  IntervalSlider m_slider;
  bool m_launchAtLogin = false;
  std::optional<std::string> m_launchError;
  Signal<> m_changed;
};

/// Whether the widgets' folder exists as a writable folder, or could be created: its nearest
/// existing ancestor is a folder the user may write in. Creates nothing.
bool widgetsFolderUsable(const Paths& paths);

} // namespace torvik

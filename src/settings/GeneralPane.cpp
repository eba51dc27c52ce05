/*
 * Holds the logic of the General settings pane: theme, usage counting, check interval, launch at
 * login, the panel shortcut and the caption line. Most values are read from the store on each call
 * rather than kept here; the login state and its last error are fields, since they come from the
 * login service. Setters write the store first, then tell the engine or the usage counter where
 * one is concerned, and emit m_changed when the pane has to redraw. The caption is chosen from a
 * snapshot of all these states.
 */
#include "settings/GeneralPane.h"

#include "model/AppGroup.h"
#include "model/AppPreferences.h"
#include "model/UsageWindow.h"
#include "panel/PanelUsage.h"
#include "settings/SettingsEngine.h"
#include "settings/ShortcutKeys.h"

#include <system_error>
#include <unistd.h>

namespace torvik {

namespace Keys = AppPreferences::Keys;

// The slider's initializer already uses m_services.loop, so m_services must stay declared before
// m_slider, as members are built in declaration order. The lambdas hold this, so the pane must
// stay at one address while the slider can call them.
GeneralPane::GeneralPane(Services services)
    : m_services(std::move(services)), m_slider(
                                           m_services.loop,
                                           [this] { return m_services.store->integer(Keys::kProbeInterval); },
                                           [this](ProbeInterval interval) { storeInterval(interval); }) {
  readLoginItem();
}

// Each pair is the stored value followed by the title shown. theme() accepts only values from this
// list.
const std::vector<std::pair<std::string, std::string>>& GeneralPane::themeOptions() {
  static const std::vector<std::pair<std::string, std::string>> options = {
      {"system", "System"}, {"dark", "Dark"}, {"light", "Light"}, {"glass", "Glass"}};
  return options;
}

std::string GeneralPane::theme() const {
  const auto stored = m_services.store->string(Keys::kAppTheme);
  for (const auto& [value, title] : themeOptions()) {
    if (stored == value) {
      return value;
    }
  }
  // Reached when nothing is stored or the stored value is not in the list.
  return std::string(AppPreferences::Defaults::kAppTheme);
}

void GeneralPane::setTheme(const std::string& value) {
  // Compares with the raw stored value, not with theme(). Choosing the default while an unknown
  // value is stored therefore still writes it, though theme() returned the default already.
  if (m_services.store->string(Keys::kAppTheme) == value) {
    return;
  }
  m_services.store->set(Keys::kAppTheme, value);
  m_changed.emit();
}

bool GeneralPane::usageCounting() const {
  // Any stored window other than 0 counts as on, and an unset one as off. This relies on the raw
  // value of UsageWindow::off being 0.
  return m_services.store->integer(Keys::kUsageWindow).value_or(0) != 0;
}

void GeneralPane::setUsageCounting(bool on) {
  // Besides avoiding a needless write, this keeps a stored window of another length: turning
  // counting on when it is already on doesn't reset it to thirty days.
  if (usageCounting() == on) {
    return;
  }
  m_services.store->set(Keys::kUsageWindow,
                        int64_t{on ? rawValue(UsageWindow::thirtyDays) : rawValue(UsageWindow::off)});
  // Comes after the store is written, so code that reads the setting during this call finds the
  // new window. Without an engine there are no server names to pass, and only the setting changes.
  if (m_services.engine != nullptr && m_services.usage != nullptr) {
    m_services.usage->usageWindowChanged(m_services.engine->knownServerNames());
  }
  m_changed.emit();
}

// Called by the slider with the interval to keep. The store is written before the engine is told,
// for the same reason as in setUsageCounting.
void GeneralPane::storeInterval(ProbeInterval interval) {
  m_services.store->set(Keys::kProbeInterval, int64_t{interval.rawValue()});
  if (m_services.engine != nullptr) {
    m_services.engine->probeIntervalChanged();
  }
}

// Without a login service the toggle reads as off. A repeated call that finds no difference emits
// nothing.
void GeneralPane::readLoginItem() {
  const bool enabled = m_services.login != nullptr && m_services.login->isEnabled();
  if (enabled != m_launchAtLogin) {
    m_launchAtLogin = enabled;
    m_changed.emit();
  }
}

void GeneralPane::setLaunchAtLogin(bool on) {
  if (m_services.login == nullptr) {
    return;
  }
  // The result replaces the earlier error, so a later attempt that succeeds also clears the old
  // message from the caption.
  m_launchError = m_services.login->setEnabled(on);
  // The toggle shows what the desktop reports after the attempt, not what was asked for.
  m_launchAtLogin = m_services.login->isEnabled();
  // Emitted even if the toggle ends where it was, because after a failed attempt the error text is
  // what changed.
  m_changed.emit();
}

// Meant for the moment the pane is left: a login error belongs to one visit and would otherwise
// still head the caption on the next.
void GeneralPane::left() {
  m_slider.cancel();
  if (m_launchError) {
    m_launchError.reset();
    m_changed.emit();
  }
}

bool GeneralPane::hotKeyOn() const {
  return AppPreferences::loadOpenPanelHotKey(*m_services.store);
}

void GeneralPane::setHotKeyOn(bool on) {
  if (hotKeyOn() == on) {
    return;
  }
  m_services.store->set(Keys::kOpenPanelHotKey, on);
  m_changed.emit();
}

PanelShortcut GeneralPane::shortcut() const {
  return PanelShortcut::load(*m_services.store);
}

void GeneralPane::pick(const PanelShortcut& shortcut) {
  PanelShortcut::save(shortcut, *m_services.store);
  m_changed.emit();
}

std::string GeneralPane::shortcutHelp() const {
  return ShortcutKeys::text(shortcut()) + " opens and closes the panel from any app. " +
         "Then use the arrow keys, Return and Escape.";
}

CaptionLine GeneralPane::caption(ShortcutGrab grab) const {
  // The values are matched to the fields of CaptionInputs by position, so the order here must
  // follow that struct. An unset widgetsFolderUsable callback counts as usable, which keeps the
  // widget warning away.
  return captionFor({m_launchError, false, hotKeyOn(), grab, shortcut(),
                     !m_services.widgetsFolderUsable || m_services.widgetsFolderUsable(), m_slider.shown()});
}

// Shows one line only, and the first match wins: a failed login change, then warnings, then plain
// explanations. With a taken shortcut and an unusable widgets folder the user sees the shortcut
// line, and the folder line once that is settled. The state of the grab matters only while the
// shortcut is switched on.
CaptionLine GeneralPane::captionFor(const CaptionInputs& inputs) {
  using Tone = CaptionLine::Tone;
  if (inputs.launchError) {
    return {*inputs.launchError, Tone::error};
  }
  if (inputs.launchNeedsApproval) {
    return {"macOS needs your OK in System Settings > General > Login Items", Tone::warning};
  }
  if (inputs.hotKeyOn && inputs.grab == ShortcutGrab::taken) {
    return {"Another app already uses " + ShortcutKeys::text(inputs.shortcut) +
                ", so torvik can't. Pick another one.",
            Tone::warning};
  }
  if (inputs.hotKeyOn && inputs.grab == ShortcutGrab::notOffered) {
    // No key is free here, so picking another would not help: the desktop's own shortcuts can
    // start torvik, and a second start opens the running one's panel.
    return {"This desktop lets no app set a global shortcut. To open the panel with keys anyway, add a "
            "shortcut in your desktop's keyboard settings that runs the command torvik.",
            Tone::warning};
  }
  if (!inputs.widgetsFolderUsable) {
    return {"Widgets can't get data: torvik can't open its widgets folder.", Tone::warning};
  }
  if (inputs.shownInterval == ProbeInterval::manual) {
    return {"Checks only when you press Refresh in the panel.", Tone::explanation};
  }
  return {"Refresh in the panel checks right away, and a changed config is checked by itself.",
          Tone::explanation};
}

bool widgetsFolderUsable(const Paths& paths) {
  const auto container = AppGroup::containerURL(paths);
  if (!container) {
    return false;
  }
  std::filesystem::path folder = *container;
  std::error_code error;
  // The writer creates the missing folders; what matters is that it may.
  while (!std::filesystem::exists(folder, error)) {
    // The root has no relative part and is its own parent, so without this test the climb would
    // never end there. It also stops a relative path once its parts are used up.
    if (!folder.has_relative_path()) {
      return false;
    }
    folder = folder.parent_path();
  }
  // The nearest existing ancestor stands for the container: if only /home/ann/.local exists of a
  // longer path, that folder is tested. Creating an entry needs both write and search permission
  // on it, and a plain file in that place is refused.
  return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace torvik

#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QMenu;

namespace torvik {

/// What the app menu's items do. An empty action leaves its item out, except "What's New in
/// torvik", which is always listed and only enabled while `hasWhatsNew` answers true.
struct AppMenuActions {
  std::function<void()> openSettings;    ///< "Settings…" (Ctrl+,); left out until a settings window exists
  std::function<void()> checkForUpdates; ///< "Check for Updates"; no updater on this desktop
  std::function<void()> showWhatsNew;    ///< "What's New in torvik"
  std::function<bool()> hasWhatsNew;     ///< release notes exist for the running version
  std::function<void()> quit;            ///< "Quit torvik" (Ctrl+Q)
};

/// The app menu of the tray icon's right click and of the panel footer's menu button. Its items
/// are rebuilt each time it is about to show, so that they reflect that moment.
class AppMenu final : public QObject {
  Q_OBJECT

public:
  explicit AppMenu(AppMenuActions actions, QObject* parent = nullptr);
  ~AppMenu() override;

  /// The menu; its items are current after `rebuild()` or once it was about to show.
  QMenu* menu() const { return m_menu.get(); }
  /// Fills the menu afresh from the actions.
  void rebuild();
  /// Replaces the actions (a window that now exists adds its item) and refills the menu.
  void setActions(AppMenuActions actions);

private:
  AppMenuActions m_actions;
  std::unique_ptr<QMenu> m_menu;
};

} // namespace torvik

#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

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

/// The app menu of the tray icon's right click and of the panel footer's menu button. The tray's
/// menu is a QMenu whose items are rebuilt each time it is about to show; the footer draws the
/// same items inside the panel's own window from `viewItems()`, read as it opens. Either way the
/// items reflect that moment.
class AppMenu final : public QObject {
  Q_OBJECT

public:
  /// One item, in menu order. A separator has the id "separator" and no title.
  struct Entry {
    QString id;
    QString title;
    QKeySequence keys;
    bool enabled = true;
  };

  explicit AppMenu(AppMenuActions actions, QObject* parent = nullptr);
  ~AppMenu() override;

  /// The menu; its items are current after `rebuild()` or once it was about to show.
  QMenu* menu() const { return m_menu.get(); }
  /// Fills the menu afresh from the actions.
  void rebuild();
  /// Replaces the actions (a window that now exists adds its item) and refills the menu.
  void setActions(AppMenuActions actions);

  /// The items as the actions give them now.
  std::vector<Entry> entries() const;
  /// The same items for a view: maps of "id", "title", "keys" (as the desktop writes them),
  /// "sequence" (the same keys as a view's shortcut reads them) and "enabled".
  QVariantList viewItems() const;
  /// Runs the item of that id later on the event loop, never inside a menu's own event handling;
  /// an item that is not listed or not enabled now does nothing.
  void choose(const QString& id);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  AppMenuActions m_actions;
  std::unique_ptr<QMenu> m_menu;
};

} // namespace torvik

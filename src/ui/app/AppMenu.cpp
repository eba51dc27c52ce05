#include "ui/app/AppMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace torvik {
namespace {

/// Runs the action later on the event loop, so a menu item never runs it inside the menu's own
/// event handling.
void runLater(QObject* context, const std::function<void()>& action) {
  QMetaObject::invokeMethod(
      context, [action] { action(); }, Qt::QueuedConnection);
}

} // namespace

AppMenu::AppMenu(AppMenuActions actions, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>()) {
  m_menu->setTitle(QStringLiteral("torvik"));
  connect(m_menu.get(), &QMenu::aboutToShow, this, &AppMenu::rebuild);
  rebuild();
}

AppMenu::~AppMenu() = default;

void AppMenu::setActions(AppMenuActions actions) {
  m_actions = std::move(actions);
  rebuild();
}

void AppMenu::rebuild() {
  m_menu->clear();
  auto add = [this](const QString& title, const std::function<void()>& action, const QKeySequence& keys) {
    QAction* item = m_menu->addAction(title);
    item->setShortcut(keys);
    if (action) {
      connect(item, &QAction::triggered, this, [this, action] { runLater(this, action); });
    } else {
      item->setEnabled(false);
    }
    return item;
  };
  if (m_actions.openSettings) {
    add(QStringLiteral("Settings\u2026"), m_actions.openSettings, QKeySequence(QStringLiteral("Ctrl+,")));
  }
  if (m_actions.checkForUpdates) {
    add(QStringLiteral("Check for Updates"), m_actions.checkForUpdates, {});
  }
  const bool hasNotes = m_actions.hasWhatsNew && m_actions.hasWhatsNew();
  add(QStringLiteral("What's New in torvik"), hasNotes ? m_actions.showWhatsNew : std::function<void()>{},
      {});
  m_menu->addSeparator();
  add(QStringLiteral("Quit torvik"), m_actions.quit, QKeySequence(QStringLiteral("Ctrl+Q")));
}

} // namespace torvik

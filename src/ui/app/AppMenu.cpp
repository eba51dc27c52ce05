/*
 * Builds the menu's items from a set of callbacks and runs them by id. Both forms of the menu come
 * from entries(): rebuild() turns it into QActions and viewItems() into maps for a view. A
 * triggered QAction goes through choose(), which looks its callback up afresh and queues it on the
 * event loop.
 */
#include "ui/app/AppMenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QVariantMap>

namespace torvik {
namespace {

const QString kSeparator = QStringLiteral("separator");

} // namespace

AppMenu::AppMenu(AppMenuActions actions, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>()) {
  m_menu->setTitle(QStringLiteral("torvik"));
  connect(m_menu.get(), &QMenu::aboutToShow, this, &AppMenu::rebuild);
  // A menu popped up on its own (the tray icon's) passes no key to its items' shortcuts: the menu
  // takes its key equivalents itself while it is open.
  m_menu->installEventFilter(this);
  rebuild();
}

bool AppMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_menu.get() || event->type() != QEvent::KeyPress) {
    return QObject::eventFilter(watched, event);
  }
  const QKeySequence pressed(static_cast<const QKeyEvent*>(event)->keyCombination());
  for (QAction* item : m_menu->actions()) {
    if (!item->shortcut().isEmpty() && item->shortcut() == pressed && item->isEnabled()) {
      // Closing comes first; trigger() only queues the callback through choose(), so it runs after
      // this handler has returned.
      m_menu->close();
      item->trigger();
      return true;
    }
  }
  return false;
}

// Defined here because deleting the QMenu needs its full type, which the header only
// forward-declares.
AppMenu::~AppMenu() = default;

void AppMenu::setActions(AppMenuActions actions) {
  m_actions = std::move(actions);
  rebuild();
}

std::vector<AppMenu::Entry> AppMenu::entries() const {
  std::vector<Entry> entries;
  if (m_actions.openSettings) {
    entries.push_back({QStringLiteral("settings"), QStringLiteral("Settings\u2026"),
                       QKeySequence(QStringLiteral("Ctrl+,")), true});
  }
  if (m_actions.checkForUpdates) {
    entries.push_back({QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates"), {}, true});
  }
  // The order matters: calling an empty std::function throws, so hasWhatsNew is tested before it
  // is called.
  const bool hasNotes = m_actions.showWhatsNew && m_actions.hasWhatsNew && m_actions.hasWhatsNew();
  entries.push_back({QStringLiteral("whatsNew"), QStringLiteral("What's New in torvik"), {}, hasNotes});
  entries.push_back({kSeparator, {}, {}, true});
  entries.push_back({QStringLiteral("quit"), QStringLiteral("Quit torvik"),
                     QKeySequence(QStringLiteral("Ctrl+Q")), static_cast<bool>(m_actions.quit)});
  return entries;
}

QVariantList AppMenu::viewItems() const {
  QVariantList items;
  for (const Entry& entry : entries()) {
    items.append(QVariantMap{{QStringLiteral("id"), entry.id},
                             {QStringLiteral("title"), entry.title},
                             {QStringLiteral("keys"), entry.keys.toString(QKeySequence::NativeText)},
                             {QStringLiteral("sequence"), entry.keys.toString(QKeySequence::PortableText)},
                             {QStringLiteral("enabled"), entry.enabled}});
  }
  return items;
}

void AppMenu::choose(const QString& id) {
  std::function<void()> action;
  if (id == QStringLiteral("settings")) {
    action = m_actions.openSettings;
  } else if (id == QStringLiteral("checkForUpdates")) {
    action = m_actions.checkForUpdates;
  } else if (id == QStringLiteral("whatsNew")) {
    // Asked again here, since the answer may have changed after the item was drawn.
    if (m_actions.hasWhatsNew && m_actions.hasWhatsNew()) {
      action = m_actions.showWhatsNew;
    }
  } else if (id == QStringLiteral("quit")) {
    action = m_actions.quit;
  }
  if (!action) {
    return;
  }
  // The lambda holds its own copy of the callback, so a setActions() before it runs cannot swap
  // it. With this object as context, the call is dropped if the object is destroyed first.
  QMetaObject::invokeMethod(
      this, [action] { action(); }, Qt::QueuedConnection);
}

void AppMenu::rebuild() {
  // Also deletes the old QActions the menu owns, and their connections with them.
  m_menu->clear();
  for (const Entry& entry : entries()) {
    if (entry.id == kSeparator) {
      m_menu->addSeparator();
      continue;
    }
    QAction* item = m_menu->addAction(entry.title);
    item->setShortcut(entry.keys);
    item->setEnabled(entry.enabled);
    // The id is captured by value because the entries are a temporary list that ends with the
    // loop.
    connect(item, &QAction::triggered, this, [this, id = entry.id] { choose(id); });
  }
}

} // namespace torvik

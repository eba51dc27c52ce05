#pragma once

#include "panel/PanelDesktop.h"
#include "ui/base/ConfigPathActions.h"
#include "ui/base/KeyedListModel.h"
#include "ui/panel/PanelView.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <string>

namespace torvik {

class ServerIcons;

/// What the panel's views ask of the panel state. Server actions carry the server's name,
/// agent actions the agent label, the others their value ("servers", "problems", a query) or
/// nothing.
enum class PanelAction {
  panelOpened,
  panelClosed,
  refreshFooter,
  setTab,
  setQuery,
  openSearch,
  closeSearch,
  pickFilter,
  toggleTurnedOff,
  select,
  /// Moves the selection to that server as the keys do: its card is not opened, an open one follows.
  selectByKeys,
  /// Moves the selection that many stops (a signed number) as the arrows do, kept within the list
  /// (the Agents tab's Home, End and page keys).
  moveSelection,
  checkAgain,
  hide,
  togglePause,
  allowFile,
  togglePin,
  markIntended,
  unmarkIntended,
  askAgent,
  toggleAgent,
  toggleServerFold,
  checkAll,
  undoHide,
  /// "Undo hide" took the keyboard ("held") or let it go ("left"): the offer stays while it has it.
  undoHideKeyboard,
  copyAllProblems,
  countProblems,
  usageNoteOK,
  usageNoteTurnOff,
  welcomeOK,
  openManagedOnline,
};

/// The panel as its QML views see it: the drawn state in `view`, the lists as keyed models, and
/// the clicks, which go to the panel state through one callback. Copying a server's errors or
/// an agent's problems and acting on config paths are done here, through the desktop's clipboard
/// and opener.
class PanelBridge final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
  Q_PROPERTY(torvik::KeyedListModel* serverRows READ serverRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* agentRows READ agentRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* openAgentRows READ openAgentRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* moreAgentRows READ moreAgentRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* connectorRows READ connectorRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* managedOnlineRows READ managedOnlineRows CONSTANT)
  Q_PROPERTY(torvik::ConfigPathActions* paths READ paths CONSTANT)
  Q_PROPERTY(bool hasTray READ hasTray NOTIFY hasTrayChanged)
  Q_PROPERTY(bool drawingDue READ drawingDue NOTIFY drawingDueChanged)

public:
  /// Performs an action; returns the number of problems copied for `copyAllProblems`, the number
  /// there are for `countProblems`, else 0.
  using Perform = std::function<int(PanelAction, const std::string&)>;

  /// Handles a key press (Qt key code, modifiers, text); true when the panel used it.
  /// A key press with what has the keyboard focus: a text item, and whether it has a selection.
  using KeyHandler = std::function<bool(
      int key, int modifiers, const std::string& text, bool textHasFocus, bool textHasSelection)>;

  /// `home` shortens paths to "~"; `icons` chooses the server icons. The icons, the clipboard and
  /// the opener must outlive the bridge.
  PanelBridge(QString home,
              ServerIcons& icons,
              Perform perform,
              Clipboard& clipboard,
              DesktopOpener& opener,
              QObject* parent = nullptr);
  ~PanelBridge() override;

  /// Shows a new state; rows are updated by key.
  void setView(const PanelView& view);
  /// Only the selection moved: marks the rows of the server and the agent selected now, and no
  /// other row is touched.
  void setSelection(const std::optional<std::string>& selectedName,
                    const std::optional<std::string>& selectedAgent);
  const PanelView& panelView() const { return m_panel; }

  QVariantMap view() const { return m_view; }
  KeyedListModel* serverRows() const { return m_serverRows.get(); }
  KeyedListModel* agentRows() const { return m_agentRows.get(); }
  /// The open agent's server rows above its fold (all of them when it has none).
  KeyedListModel* openAgentRows() const { return m_openAgentRows.get(); }
  /// The open agent's server rows below its open fold.
  KeyedListModel* moreAgentRows() const { return m_moreAgentRows.get(); }
  KeyedListModel* connectorRows() const { return m_connectorRows.get(); }
  KeyedListModel* managedOnlineRows() const { return m_managedOnlineRows.get(); }
  /// Config paths: reveal, copy one or several (one per line), and open after confirming.
  ConfigPathActions* paths() const { return m_paths.get(); }

  /// The panel's keyboard handling; without one, no key is used.
  void setKeyHandler(KeyHandler handler) { m_keys = std::move(handler); }
  /// A key press in the panel's window that no control used; the view says whether a text item
  /// has the focus and a selection (which it copies itself).
  Q_INVOKABLE bool handleKey(
      int key, int modifiers, const QString& text, bool textHasFocus = false, bool textHasSelection = false) {
    return m_keys && m_keys(key, modifiers, text.toStdString(), textHasFocus, textHasSelection);
  }

  /// Runs a panel action by its name ("checkAgain", "pickFilter", ...); unknown names do nothing.
  Q_INVOKABLE int perform(const QString& action, const QString& argument = QString());
  /// The name the views give an action.
  static std::string_view actionName(PanelAction action);
  /// A server menu's item: the row actions, and "copyErrors", which copies its error report.
  Q_INVOKABLE void serverMenuAction(const QString& action, const QString& name);
  /// Copies an agent's problem report.
  Q_INVOKABLE void copyAgentProblems(const QString& agent);

  /// The application's menu, which the footer's gear button shows inside the panel's window:
  /// its items as they are at that moment (maps of "id", "title", "keys", "sequence" and "enabled"; a
  /// separator has the id "separator") and the choice of one by its id.
  struct AppMenuSource {
    std::function<QVariantList()> items;
    std::function<void(const QString& id)> choose;
  };
  /// Set by the application shell; without one the menu has no items.
  void setAppMenu(AppMenuSource source) { m_appMenu = std::move(source); }
  Q_INVOKABLE QVariantList appMenuItems() const {
    return m_appMenu.items ? m_appMenu.items() : QVariantList();
  }
  Q_INVOKABLE void chooseAppMenuItem(const QString& id) {
    if (m_appMenu.choose) {
      m_appMenu.choose(id);
    }
  }

  /// Whether a tray icon opens the panel; the welcome sends the user there only when one does.
  bool hasTray() const { return m_hasTray; }
  /// Set by the application shell once it knows whether the desktop has a tray.
  void setHasTray(bool hasTray);

  /// A drawing of the panel's latest changes is on its way (the presenter draws once per turn of
  /// the loop): a view that places the keyboard by what a change shows (the row a key selected,
  /// the tab an opening turned to) waits until it is false again.
  bool drawingDue() const { return m_drawingDue; }
  void setDrawingDue(bool due);

Q_SIGNALS:
  void viewChanged();
  void hasTrayChanged();
  void drawingDueChanged();

private:
  const ServerGroup* groupNamed(const std::string& name) const;

  QString m_home;
  ServerIcons& m_icons;
  Perform m_perform;
  KeyHandler m_keys;
  AppMenuSource m_appMenu;
  bool m_hasTray = true;
  bool m_drawingDue = false;
  Clipboard& m_clipboard;
  PanelView m_panel;
  QVariantMap m_view;
  std::unique_ptr<ConfigPathActions> m_paths;
  std::unique_ptr<KeyedListModel> m_serverRows;
  std::unique_ptr<KeyedListModel> m_agentRows;
  std::unique_ptr<KeyedListModel> m_openAgentRows;
  std::unique_ptr<KeyedListModel> m_moreAgentRows;
  std::unique_ptr<KeyedListModel> m_connectorRows;
  std::unique_ptr<KeyedListModel> m_managedOnlineRows;
};

} // namespace torvik

#pragma once

#include "card/CardView.h"
#include "card/DetailCard.h"
#include "model/ServerGroup.h"
#include "ui/base/ConfigPathActions.h"
#include "ui/base/KeyedListModel.h"
#include "ui/base/QtText.h"
#include "ui/card/SheetBridge.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <string>

namespace torvik {

/// A fold of the card that its views open and close.
enum class CardFold { allSources, allTools, unusedTools, hiddenTools };

/// What the card's views ask for, carried out by the card's presenter.
class CardHandler {
public:
  virtual ~CardHandler() = default;
  /// A click on the card; true when something was copied or done.
  virtual bool perform(DetailCard::Command command, const std::string& argument) = 0;
  /// A click in the switch preview; true when it had an effect.
  virtual bool performSheet(SwitchSheet::Command command, const std::string& argument) = 0;
  virtual void toggleFold(CardFold fold) = 0;
  /// The scrolling content is `measured` logical pixels tall now.
  virtual void reportHeight(double measured) = 0;
  /// An item of the header's server menu.
  virtual void menuAction(const std::string& action) = 0;
  /// A config file's menu: show it in the file manager (the bridge's path actions are told when
  /// nothing could), copy its path, open it (asked first).
  virtual void revealPath(const std::string& path) = 0;
  virtual void copyPath(const std::string& path) = 0;
  virtual void openPath(const std::string& path) = 0;
};

/// The detail card as its QML views see it: the drawn card in `view`, its lists as keyed models,
/// the switch preview in `sheet`, and its clicks, which go to the card's handler.
class CardBridge final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
  Q_PROPERTY(bool hasServer READ hasServer NOTIFY viewChanged)
  Q_PROPERTY(QVariantList menu READ menu NOTIFY viewChanged)
  Q_PROPERTY(torvik::KeyedListModel* askRows READ askRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* usedByRows READ usedByRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* toolRows READ toolRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* moreToolRows READ moreToolRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* unusedRows READ unusedRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* hiddenRows READ hiddenRows CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* compareRows READ compareRows CONSTANT)
  Q_PROPERTY(torvik::SheetBridge* sheet READ sheet CONSTANT)
  Q_PROPERTY(torvik::ConfigPathActions* paths READ paths CONSTANT)

public:
  /// `home` shortens paths to "~"; the handler must outlive the bridge.
  CardBridge(QString home, CardHandler& handler, QObject* parent = nullptr);
  ~CardBridge() override;

  /// Shows the card of `group`. While it is the server already shown, rows are updated by key, so
  /// each keeps its delegate when the order changes; another server's rows fill the rows in place,
  /// after `leavingServer`.
  void setView(const CardView& view, const ServerGroup& group);
  /// The name of the server shown; empty for none.
  QString serverName() const { return QtText::line(m_server); }
  /// No server is shown (after `leavingServer`).
  void clear();
  /// The card went off screen: a question about opening a file is dropped with it.
  void dismissQuestions();

  QVariantMap view() const { return m_view; }
  bool hasServer() const { return m_hasServer; }
  QVariantList menu() const { return m_menu; }
  KeyedListModel* askRows() const { return m_askRows.get(); }
  KeyedListModel* usedByRows() const { return m_usedByRows.get(); }
  KeyedListModel* toolRows() const { return m_toolRows.get(); }
  /// The tools used past the first five, below the open "Show less".
  KeyedListModel* moreToolRows() const { return m_moreToolRows.get(); }
  KeyedListModel* unusedRows() const { return m_unusedRows.get(); }
  KeyedListModel* hiddenRows() const { return m_hiddenRows.get(); }
  KeyedListModel* compareRows() const { return m_compareRows.get(); }
  SheetBridge* sheet() const { return m_sheet.get(); }
  /// Config paths: reveal, copy, and open after confirming, through the card's handler.
  ConfigPathActions* paths() const { return m_paths.get(); }

  /// A click by the name of its command ("flipSource", "copyErrors", …); unknown names do nothing.
  Q_INVOKABLE bool perform(const QString& command, const QString& argument = QString());
  /// Opens or closes a fold: "allSources", "allTools", "unusedTools" or "hiddenTools".
  Q_INVOKABLE void toggleFold(const QString& fold);
  /// The card's content measured this tall.
  Q_INVOKABLE void reportHeight(qreal measured);
  /// An item of the header's server menu, for the server shown.
  Q_INVOKABLE void serverMenuAction(const QString& action, const QString& name);

  /// The command of a name the views use; none for an unknown name.
  static std::optional<DetailCard::Command> command(std::string_view name);

Q_SIGNALS:
  void viewChanged();
  /// The server shown is about to give way to another one, or to none: its controls are about to
  /// stand for something else.
  void leavingServer();

private:
  CardHandler& m_handler;
  std::unique_ptr<ConfigPathActions> m_paths;
  QVariantMap m_view;
  QVariantList m_menu;
  bool m_hasServer = false;
  std::string m_server; ///< the name of the server shown
  std::unique_ptr<KeyedListModel> m_askRows;
  std::unique_ptr<KeyedListModel> m_usedByRows;
  std::unique_ptr<KeyedListModel> m_toolRows;
  std::unique_ptr<KeyedListModel> m_moreToolRows;
  std::unique_ptr<KeyedListModel> m_unusedRows;
  std::unique_ptr<KeyedListModel> m_hiddenRows;
  std::unique_ptr<KeyedListModel> m_compareRows;
  std::unique_ptr<SheetBridge> m_sheet;
};

} // namespace torvik

/*
 * Translates between the detail card and its QML views. Each new view refills the list models and
 * the sheet first, and only then is the rest compared with what was last drawn and announced
 * through viewChanged. In the other direction, QML sends plain names, which are looked up in fixed
 * tables and forwarded to the handler as enum values. The name of the server shown decides how
 * rows are refilled and whether leavingServer comes first.
 */
#include "ui/card/CardBridge.h"

#include "ui/base/QtText.h"
#include "ui/base/ServerContextMenu.h"
#include "ui/card/CardMaps.h"

#include <array>
#include <utility>

namespace torvik {

namespace {

using QtText::text;
using Command = DetailCard::Command;

// The names are the contract with the QML views: renaming one here without changing its callers
// turns their clicks into unknown commands. The array size is written out, so a new entry needs it
// raised too.
constexpr std::array<std::pair<std::string_view, Command>, 16> kCommands{{
    {"flipSource", Command::flipSource},
    {"flipEverywhere", Command::flipEverywhere},
    {"flipTool", Command::flipTool},
    {"hideUnused", Command::hideUnused},
    {"showHidden", Command::showHidden},
    {"setUpFilter", Command::setUpFilter},
    {"removeFilter", Command::removeFilter},
    {"compare", Command::compare},
    {"doneComparing", Command::doneComparing},
    {"markIntended", Command::markIntended},
    {"unmarkIntended", Command::unmarkIntended},
    {"askAgent", Command::askAgent},
    {"copyErrors", Command::copyErrors},
    {"action", Command::action},
    {"answerYes", Command::answerYes},
    {"answerNo", Command::answerNo},
}};

constexpr std::array<std::pair<std::string_view, CardFold>, 4> kFolds{{
    {"allSources", CardFold::allSources},
    {"allTools", CardFold::allTools},
    {"unusedTools", CardFold::unusedTools},
    {"hiddenTools", CardFold::hiddenTools},
}};

// Converts each row with the given mapper, keeping the order, and passes the list through
// CardMaps::keyed before it reaches a model.
template <class Row, class Map> QList<QVariantMap> maps(const std::vector<Row>& rows, Map map) {
  QList<QVariantMap> list;
  for (const auto& row : rows) {
    list.append(map(row));
  }
  return CardMaps::keyed(std::move(list));
}

} // namespace

CardBridge::CardBridge(QString home, CardHandler& handler, QObject* parent)
    : QObject(parent), m_handler(handler),
      m_paths(std::make_unique<ConfigPathActions>(
          home.toStdString(),
          ConfigPathActions::Handlers{[this](const std::string& path) { m_handler.revealPath(path); },
                                      [this](const std::string& text) { m_handler.copyPath(text); },
                                      [this](const std::string& path) { m_handler.openPath(path); }})),
      m_askRows(std::make_unique<KeyedListModel>(CardMaps::askRoles())),
      m_usedByRows(std::make_unique<KeyedListModel>(CardMaps::usedByRoles())),
      m_toolRows(std::make_unique<KeyedListModel>(CardMaps::toolRoles())),
      m_moreToolRows(std::make_unique<KeyedListModel>(CardMaps::toolRoles())),
      m_unusedRows(std::make_unique<KeyedListModel>(CardMaps::toolRoles())),
      m_hiddenRows(std::make_unique<KeyedListModel>(CardMaps::toolRoles())),
      m_compareRows(std::make_unique<KeyedListModel>(CardMaps::compareRoles())),
      m_sheet(
          std::make_unique<SheetBridge>([this](SwitchSheet::Command command, const std::string& argument) {
            return m_handler.performSheet(command, argument);
          })) {}

CardBridge::~CardBridge() = default;

void CardBridge::setView(const CardView& view, const ServerGroup& group) {
  // The rows of the server shown go by their keys; another server's rows fill the rows already
  // drawn, place by place, which keeps its card's first frame quick.
  const RowFill fill = m_hasServer && group.name == m_server ? RowFill::byKey : RowFill::inPlace;
  // Emitted before any model changes, so listeners still find the old server's rows and name. With
  // "a" shown and "b" arriving, the signal fires and rows fill in place; a second view of "b" goes
  // by key without it. The first card after none fills in place too, but has no server to leave.
  if (m_hasServer && fill == RowFill::inPlace) {
    Q_EMIT leavingServer();
  }
  // Overwritten only after the fill was chosen, since that choice compares against the previous
  // name.
  m_server = group.name;
  m_askRows->replace(maps(view.asks, CardMaps::askRow), fill);
  m_usedByRows->replace(maps(view.usedBy.rows, CardMaps::usedByRow), fill);
  m_toolRows->replace(maps(view.tools.used, CardMaps::toolRow), fill);
  m_moreToolRows->replace(maps(view.tools.more, CardMaps::toolRow), fill);
  // A missing section becomes an empty list rather than being skipped, otherwise the previous rows
  // would stay in the model.
  m_unusedRows->replace(
      view.tools.unused ? maps(view.tools.unused->rows, CardMaps::toolRow) : QList<QVariantMap>(), fill);
  m_hiddenRows->replace(
      view.tools.hidden ? maps(view.tools.hidden->rows, CardMaps::toolRow) : QList<QVariantMap>(), fill);
  m_compareRows->replace(maps(view.compare, CardMaps::compareRow), fill);
  m_sheet->setSheet(view.sheet, fill);

  QVariantList menu;
  for (const auto& item : ServerContextMenu::items(group, view.header.isPinned)) {
    menu.append(QVariantMap{{QStringLiteral("action"), text(item.action)},
                            {QStringLiteral("title"), text(item.title)},
                            {QStringLiteral("symbol"), text(item.symbol)}});
  }
  QVariantMap drawn = CardMaps::card(view);
  // The m_hasServer test makes the first card after none count as a change even if its maps equal
  // the cleared ones, because hasServer itself has to be announced.
  if (m_hasServer && drawn == m_view && menu == m_menu) {
    return;
  }
  m_view = std::move(drawn);
  m_menu = std::move(menu);
  m_hasServer = true;
  Q_EMIT viewChanged();
}

// Follows the same order as a change of server: leavingServer while everything still stands, then
// the emptying, then viewChanged once the fields are consistent. A repeated call emits nothing.
void CardBridge::clear() {
  if (!m_hasServer) {
    return;
  }
  Q_EMIT leavingServer();
  for (auto* model : {m_askRows.get(), m_usedByRows.get(), m_toolRows.get(), m_moreToolRows.get(),
                      m_unusedRows.get(), m_hiddenRows.get(), m_compareRows.get()}) {
    model->assign({});
  }
  m_sheet->setSheet(std::nullopt);
  m_hasServer = false;
  m_server.clear();
  m_view.clear();
  m_menu.clear();
  Q_EMIT viewChanged();
}

void CardBridge::dismissQuestions() {
  m_paths->dismissQuestion();
}

std::optional<DetailCard::Command> CardBridge::command(std::string_view name) {
  for (const auto& [known, value] : kCommands) {
    if (known == name) {
      return value;
    }
  }
  return std::nullopt;
}

bool CardBridge::perform(const QString& name, const QString& argument) {
  const auto found = command(name.toStdString());
  // The lookup result is tested first, so an unknown name returns false without dereferencing an
  // empty optional or reaching the handler.
  return found && m_handler.perform(*found, QtText::core(argument));
}

// A name missing from the table falls out of the loop, and no fold changes.
void CardBridge::toggleFold(const QString& name) {
  const std::string wanted = name.toStdString();
  for (const auto& [known, fold] : kFolds) {
    if (known == wanted) {
      m_handler.toggleFold(fold);
      return;
    }
  }
}

void CardBridge::reportHeight(qreal measured) {
  m_handler.reportHeight(measured);
}

void CardBridge::serverMenuAction(const QString& action, const QString&) {
  // The menu stands on the card of the server shown; its name comes from the view, not QML.
  m_handler.menuAction(action.toStdString());
}

} // namespace torvik

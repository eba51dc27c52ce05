/*
 * Turns an ask window's view into what QML reads and passes answers back through a callback. Rows
 * and sheet go to their own objects on each call, while mode and texts are gathered into one map.
 */
#include "ui/card/AskBridge.h"

#include "ui/base/QtText.h"
#include "ui/card/CardMaps.h"

#include <utility>

namespace torvik {

namespace {

QString modeName(AskWindowView::Mode mode) {
  switch (mode) {
  case AskWindowView::Mode::sheet:
    return QStringLiteral("sheet");
  case AskWindowView::Mode::asks:
    return QStringLiteral("asks");
  case AskWindowView::Mode::empty:
    break;
  }
  return QStringLiteral("empty");
}

} // namespace

AskBridge::AskBridge(Answer answer, SheetBridge::Perform sheet, QObject* parent)
    : QObject(parent), m_answer(std::move(answer)),
      m_askRows(std::make_unique<KeyedListModel>(CardMaps::askRoles())),
      m_sheet(std::make_unique<SheetBridge>(std::move(sheet))) {}

AskBridge::~AskBridge() = default;

void AskBridge::setView(const AskWindowView& view) {
  QList<QVariantMap> rows;
  for (const auto& row : view.rows) {
    rows.append(CardMaps::askRow(row));
  }
  m_askRows->assign(CardMaps::keyed(std::move(rows)));
  m_sheet->setSheet(view.sheet);
  QVariantMap drawn{{QStringLiteral("mode"), modeName(view.mode)},
                    {QStringLiteral("emptyLine"), QtText::text(view.emptyLine)},
                    {QStringLiteral("refusal"), QtText::text(view.refusal)}};
  // Rows and sheet are already handed over here, so a change in them alone emits no viewChanged.
  if (drawn == m_view) {
    return;
  }
  m_view = std::move(drawn);
  Q_EMIT viewChanged();
}

bool AskBridge::answer(const QString& id, bool yes) {
  // An empty callback makes this false rather than throwing std::bad_function_call.
  return m_answer && m_answer(id.toStdString(), yes);
}

} // namespace torvik

#pragma once

#include "card/AskWindowContent.h"
#include "ui/base/KeyedListModel.h"
#include "ui/card/SheetBridge.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <string>

namespace torvik {

/// The ask window as its QML view sees it: what it shows in `view` ("mode" is "asks", "sheet"
/// or "empty"), the waiting asks as a keyed model, the switch preview in `sheet`, and the user's
/// answers, which go to the panel state through one callback.
class AskBridge final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
  Q_PROPERTY(torvik::KeyedListModel* askRows READ askRows CONSTANT)
  Q_PROPERTY(torvik::SheetBridge* sheet READ sheet CONSTANT)

public:
  /// The user answered the ask `id`; true when it was still listed.
  using Answer = std::function<bool(const std::string& id, bool yes)>;

  AskBridge(Answer answer, SheetBridge::Perform sheet, QObject* parent = nullptr);
  ~AskBridge() override;

  void setView(const AskWindowView& view);

  QVariantMap view() const { return m_view; }
  KeyedListModel* askRows() const { return m_askRows.get(); }
  SheetBridge* sheet() const { return m_sheet.get(); }

  /// "Yes" or "No" in the row of the ask `id`.
  Q_INVOKABLE bool answer(const QString& id, bool yes);

Q_SIGNALS:
  void viewChanged();

private:
  Answer m_answer;
  QVariantMap m_view;
  std::unique_ptr<KeyedListModel> m_askRows;
  std::unique_ptr<SheetBridge> m_sheet;
};

} // namespace torvik

#pragma once

#include "card/CardView.h"
#include "card/SwitchSheet.h"
#include "ui/base/KeyedListModel.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvik {

/// The switch preview as its QML views see it, in the card and in the ask window alike: the
/// drawn preview in `view`, its file rows and skipped agents as keyed models, and its clicks,
/// which go to the panel state through one callback.
class SheetBridge final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the card's and the ask window's bridges")
  Q_PROPERTY(QVariantMap view READ view NOTIFY viewChanged)
  Q_PROPERTY(bool shown READ shown NOTIFY viewChanged)
  Q_PROPERTY(torvik::KeyedListModel* changes READ changes CONSTANT)
  Q_PROPERTY(torvik::KeyedListModel* skipped READ skipped CONSTANT)

public:
  /// Carries out a click; true when it had an effect.
  using Perform = std::function<bool(SwitchSheet::Command, const std::string&)>;

  explicit SheetBridge(Perform perform, QObject* parent = nullptr);
  ~SheetBridge() override;

  /// Shows a preview, or none; its rows are updated by key, or filled in place for another
  /// server's card.
  void setSheet(const std::optional<SwitchSheetView>& sheet, RowFill fill = RowFill::byKey);

  QVariantMap view() const { return m_view; }
  bool shown() const { return m_shown; }
  KeyedListModel* changes() const { return m_changes.get(); }
  KeyedListModel* skipped() const { return m_skipped.get(); }

  /// A click: "tick" (with the file's path), "toggleExactChange", "dismiss" or "confirm";
  /// unknown names do nothing.
  Q_INVOKABLE bool perform(const QString& command, const QString& argument = QString());

Q_SIGNALS:
  void viewChanged();
  /// The plan confirmed here was written and its preview is gone: `text` says so ("Hide get-env
  /// in everything: done."), and `switchKey` names the card's switch it flipped, by its spoken
  /// name or its object name; empty for none.
  void written(const QString& text, const QString& switchKey);

private:
  Perform m_perform;
  /// A plan was confirmed here, and its write has not ended yet.
  bool m_awaitingWrite = false;
  /// What the preview drawn last says once written.
  QString m_doneText;
  QString m_switchKey;
  QVariantMap m_view;
  bool m_shown = false;
  std::unique_ptr<KeyedListModel> m_changes;
  std::unique_ptr<KeyedListModel> m_skipped;
};

} // namespace torvik

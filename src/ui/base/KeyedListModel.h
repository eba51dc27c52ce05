#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// A list model of rows identified by the text in their "key" field.
///
/// Each row is a map from role name to value; the roles are fixed when the model is made. A new
/// list is applied as keyed steps (removals, moves, insertions, changed rows), never as a reset,
/// so the delegates of rows that stay keep their hover state and the list keeps its scroll
/// position. Of rows that share a key only the first is kept.
class KeyedListModel final : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the panel's bridge")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
  /// A model whose rows carry `roles` (besides "key", which every row has).
  explicit KeyedListModel(const QList<QByteArray>& roles, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return static_cast<int>(m_rows.size()); }
  const QList<QVariantMap>& rows() const { return m_rows; }

  /// Replaces the rows through keyed steps.
  void assign(QList<QVariantMap> next);
  /// The position of the row with `key`, or -1.
  Q_INVOKABLE int indexOf(const QString& key) const;
  /// One field of the row at `index`; invalid outside the list.
  Q_INVOKABLE QVariant get(int index, const QString& role) const;

Q_SIGNALS:
  void countChanged();

private:
  /// Emits dataChanged for the roles whose values differ, when any do.
  void update(int index, const QVariantMap& next);

  QList<QByteArray> m_roles;
  QList<QVariantMap> m_rows;
};

} // namespace torvik

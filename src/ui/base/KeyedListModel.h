#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// How a new list replaces a model's rows: through keyed steps, or place by place.
enum class RowFill { byKey, inPlace };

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
  /// Replaces the rows place by place: the row at each place takes the new values, its key
  /// included, so that its delegate is filled again instead of being made anew; rows past the
  /// new end leave from the end and new ones are added after the last. For a list that stands for
  /// other things altogether, where keyed steps would only remove every row and insert others.
  void fill(QList<QVariantMap> next);
  /// `assign` or `fill`, as `how` says.
  void replace(QList<QVariantMap> next, RowFill how);
  /// Changes one field of the row at `index`; observers hear of it only when it differs.
  void setValue(int index, const QByteArray& role, const QVariant& value);
  /// The position of the row with `key`, or -1.
  Q_INVOKABLE int indexOf(const QString& key) const;
  /// One field of the row at `index`; invalid outside the list.
  Q_INVOKABLE QVariant get(int index, const QString& role) const;

Q_SIGNALS:
  void countChanged();

private:
  /// Drops every row whose key an earlier row already has.
  static void dropRepeatedKeys(QList<QVariantMap>& rows);
  /// Emits dataChanged for the roles whose values differ, when any do.
  void update(int index, const QVariantMap& next);

  QList<QByteArray> m_roles;
  QList<QVariantMap> m_rows;
};

} // namespace torvik

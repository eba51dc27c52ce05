/*
 * Applies a new list of rows as removals, moves, insertions and changed values instead of a reset.
 * One way matches rows by key, the other by place; both drop repeated keys first and send the rows
 * they keep through update. A role's number is its place in m_roles plus Qt::UserRole, so that
 * list must not change once views know the roles. The count signal comes last, when the rows are
 * complete, and only if their number differs.
 */
#include "ui/base/KeyedListModel.h"

#include <QSet>

namespace torvik {

namespace {

const QString kKey = QStringLiteral("key");

// A row without a "key" field gives an empty string, so of several such rows only the first
// outlasts dropRepeatedKeys.
QString keyOf(const QVariantMap& row) {
  return row.value(kKey).toString();
}

} // namespace

KeyedListModel::KeyedListModel(const QList<QByteArray>& roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(roles) {
  // A "key" put in front shifts the other roles by one: for {"title"}, "key" is Qt::UserRole and
  // "title" Qt::UserRole + 1.
  if (!m_roles.contains(QByteArrayLiteral("key"))) {
    m_roles.prepend(QByteArrayLiteral("key"));
  }
}

int KeyedListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const {
  // Qt's built-in roles lie below Qt::UserRole, so they give a negative column and an invalid
  // value.
  const int column = role - Qt::UserRole;
  if (!index.isValid() || index.row() >= count() || column < 0 || column >= m_roles.size()) {
    return {};
  }
  return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(column)));
}

QHash<int, QByteArray> KeyedListModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < m_roles.size(); ++i) {
    names.insert(Qt::UserRole + i, m_roles.at(i));
  }
  return names;
}

int KeyedListModel::indexOf(const QString& key) const {
  for (int i = 0; i < m_rows.size(); ++i) {
    if (keyOf(m_rows.at(i)) == key) {
      return i;
    }
  }
  return -1;
}

QVariant KeyedListModel::get(int index, const QString& role) const {
  return index >= 0 && index < count() ? m_rows.at(index).value(role) : QVariant();
}

void KeyedListModel::dropRepeatedKeys(QList<QVariantMap>& rows) {
  QSet<QString> seen;
  rows.removeIf([&seen](const QVariantMap& row) {
    const QString key = keyOf(row);
    if (seen.contains(key)) {
      return true;
    }
    seen.insert(key);
    return false;
  });
}

// From A, B, C to C, A, D: B leaves, C moves from 1 to 0, A is already at 1, and D is inserted at
// 2. After step i, the places up to i match the new list.
void KeyedListModel::assign(QList<QVariantMap> next) {
  const int before = count();
  dropRepeatedKeys(next);
  QSet<QString> seen;
  for (const auto& row : next) {
    seen.insert(keyOf(row));
  }
  // Rows whose key is gone leave first, from the end so the indices stay valid.
  for (int i = count() - 1; i >= 0; --i) {
    if (!seen.contains(keyOf(m_rows.at(i)))) {
      beginRemoveRows(QModelIndex(), i, i);
      m_rows.removeAt(i);
      endRemoveRows();
    }
  }
  // Then, position by position, a kept row moves into place or a new row is inserted.
  for (int i = 0; i < next.size(); ++i) {
    const QString key = keyOf(next.at(i));
    int from = -1;
    // The search starts at i because the places before it are final and keys do not repeat.
    for (int j = i; j < m_rows.size(); ++j) {
      if (keyOf(m_rows.at(j)) == key) {
        from = j;
        break;
      }
    }
    if (from < 0) {
      beginInsertRows(QModelIndex(), i, i);
      m_rows.insert(i, next.at(i));
      endInsertRows();
      continue;
    }
    if (from != i) {
      // The row moves up here, so the target is simply i; a move down would have to name the row
      // after the target.
      beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
      m_rows.move(from, i);
      endMoveRows();
    }
    // The values are updated after the move, so that dataChanged names the row's final place.
    update(i, next.at(i));
  }
  if (count() != before) {
    Q_EMIT countChanged();
  }
}

// From 5 rows to 3, rows 3 and 4 leave and 0 to 2 are updated; from 3 to 5, 0 to 2 are updated and
// 3 and 4 are added. While the places are updated, two rows can briefly share a key: going from A,
// B to B, A, both are B after the first step.
void KeyedListModel::fill(QList<QVariantMap> next) {
  const int before = count();
  dropRepeatedKeys(next);
  if (count() > next.size()) {
    beginRemoveRows(QModelIndex(), static_cast<int>(next.size()), count() - 1);
    m_rows.resize(next.size());
    endRemoveRows();
  }
  for (int i = 0; i < count(); ++i) {
    update(i, next.at(i));
  }
  if (next.size() > count()) {
    beginInsertRows(QModelIndex(), count(), static_cast<int>(next.size()) - 1);
    m_rows.append(next.mid(count()));
    endInsertRows();
  }
  if (count() != before) {
    Q_EMIT countChanged();
  }
}

void KeyedListModel::replace(QList<QVariantMap> next, RowFill how) {
  if (how == RowFill::inPlace) {
    fill(std::move(next));
  } else {
    assign(std::move(next));
  }
}

void KeyedListModel::setValue(int index, const QByteArray& role, const QVariant& value) {
  const int column = static_cast<int>(m_roles.indexOf(role));
  if (index < 0 || index >= count() || column < 0) {
    return;
  }
  QVariantMap& row = m_rows[index];
  const QString name = QString::fromLatin1(role);
  if (row.value(name) == value) {
    return;
  }
  row.insert(name, value);
  Q_EMIT dataChanged(this->index(index), this->index(index), {Qt::UserRole + column});
}

// The index must be within the list. Fields that are not roles are stored as well, but a change in
// them alone sends no signal.
void KeyedListModel::update(int index, const QVariantMap& next) {
  QVariantMap& row = m_rows[index];
  if (row == next) {
    return;
  }
  QList<int> changed;
  for (int i = 0; i < m_roles.size(); ++i) {
    const QString role = QString::fromLatin1(m_roles.at(i));
    if (row.value(role) != next.value(role)) {
      changed.append(Qt::UserRole + i);
    }
  }
  // The row is stored before the signal, so observers that read it back get the new values.
  row = next;
  if (!changed.isEmpty()) {
    Q_EMIT dataChanged(this->index(index), this->index(index), changed);
  }
}

} // namespace torvik

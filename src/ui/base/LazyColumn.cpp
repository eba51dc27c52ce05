#include "ui/base/LazyColumn.h"

#include <QQmlEngine>
#include <algorithm>

namespace torvik {

LazyColumnAttached::LazyColumnAttached(QObject* item) : QObject(item) {}

void LazyColumnAttached::setShownRow(int row) {
  if (row == m_shownRow) {
    return;
  }
  m_shownRow = row;
  Q_EMIT shownRowChanged();
  if (auto* item = qobject_cast<QQuickItem*>(parent())) {
    if (auto* column = qobject_cast<LazyColumn*>(item->parentItem())) {
      column->polish();
    }
  }
}

bool ShownRowRange::setRange(int first, int end) {
  if (first == m_first && end == m_end) {
    return false;
  }
  m_first = first;
  m_end = end;
  // Only the rows that come or go are told: the rows that stay keep their items.
  invalidateRowsFilter();
  return true;
}

bool ShownRowRange::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return sourceRow >= m_first && sourceRow < m_end;
}

LazyColumn::LazyColumn(QQuickItem* parent) : QQuickItem(parent) {
  QQmlEngine::setObjectOwnership(&m_shown, QQmlEngine::CppOwnership);
}

LazyColumnAttached* LazyColumn::qmlAttachedProperties(QObject* object) {
  return new LazyColumnAttached(object);
}

void LazyColumn::setRows(QAbstractItemModel* rows) {
  if (rows == m_rows) {
    return;
  }
  if (m_rows != nullptr) {
    disconnect(m_rows, nullptr, this, nullptr);
  }
  m_rows = rows;
  // None is made until the column knows where the rows stand.
  m_shown.setRange(0, 0);
  m_shown.setSourceModel(rows);
  m_heights.clear();
  findRoles();
  if (rows != nullptr) {
    // Any change of the rows may move those below it, and which are in reach.
    connect(rows, &QAbstractItemModel::rowsInserted, this, &QQuickItem::polish);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &QQuickItem::polish);
    connect(rows, &QAbstractItemModel::rowsMoved, this, &QQuickItem::polish);
    // A row whose values change may change its height: it is measured again when made.
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
              for (int row = from.row(); row <= to.row(); ++row) {
                m_heights.remove(keyOf(row));
              }
              polish();
            });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
      findRoles();
      polish();
    });
  }
  polish();
  Q_EMIT rowsChanged();
}

void LazyColumn::setShownArea(const QRectF& area) {
  if (area == m_shownArea) {
    return;
  }
  m_shownArea = area;
  polish();
  Q_EMIT shownAreaChanged();
}

void LazyColumn::setReach(qreal reach) {
  if (reach == m_reach) {
    return;
  }
  m_reach = reach;
  polish();
  Q_EMIT reachChanged();
}

void LazyColumn::setSpacing(qreal spacing) {
  if (spacing == m_spacing) {
    return;
  }
  m_spacing = spacing;
  polish();
  Q_EMIT spacingChanged();
}

void LazyColumn::setHeightRole(const QString& role) {
  if (role == m_heightRole) {
    return;
  }
  m_heightRole = role;
  findRoles();
  polish();
  Q_EMIT heightRoleChanged();
}

void LazyColumn::findRoles() {
  m_keyRole = -1;
  m_kindRole = -1;
  if (m_rows == nullptr) {
    return;
  }
  const QHash<int, QByteArray> roles = m_rows->roleNames();
  for (auto role = roles.begin(); role != roles.end(); ++role) {
    if (role.value() == "key") {
      m_keyRole = role.key();
    }
    if (!m_heightRole.isEmpty() && role.value() == m_heightRole.toUtf8()) {
      m_kindRole = role.key();
    }
  }
}

QString LazyColumn::keyOf(int row) const {
  return m_keyRole >= 0 ? m_rows->data(m_rows->index(row, 0), m_keyRole).toString() : QString::number(row);
}

bool LazyColumn::isTallKind(int row) const {
  return m_kindRole >= 0 && !m_rows->data(m_rows->index(row, 0), m_kindRole).toString().isEmpty();
}

qreal LazyColumn::heightOf(int row) const {
  const auto made = m_heights.constFind(keyOf(row));
  if (made != m_heights.constEnd()) {
    return *made;
  }
  const bool tall = isTallKind(row);
  // Until a row of its kind was made, one of the other kind stands for it.
  for (const qreal known : {m_kindHeight[tall ? 1 : 0], m_kindHeight[tall ? 0 : 1]}) {
    if (known >= 0) {
      return known;
    }
  }
  return 24;
}

QRectF LazyColumn::placeOf(int row) const {
  if (m_rows == nullptr || row < 0 || row >= m_rows->rowCount()) {
    return {};
  }
  qreal top = 0;
  for (int above = 0; above < row; ++above) {
    top += heightOf(above) + m_spacing;
  }
  return {0, top, width(), heightOf(row)};
}

void LazyColumn::placeRows() {
  const int count = m_rows != nullptr ? m_rows->rowCount() : 0;
  m_tops.resize(static_cast<std::size_t>(count));
  qreal top = 0;
  for (int row = 0; row < count; ++row) {
    if (row > 0) {
      top += m_spacing;
    }
    m_tops[static_cast<std::size_t>(row)] = top;
    top += heightOf(row);
  }
  setImplicitHeight(top);
}

std::pair<int, int> LazyColumn::rowsInReach() const {
  const int count = static_cast<int>(m_tops.size());
  if (m_shownArea.isNull()) {
    return {0, count};
  }
  const qreal reach = m_reach >= 0 ? m_reach : m_shownArea.height();
  const qreal from = m_shownArea.top() - reach;
  const qreal to = m_shownArea.bottom() + reach;
  // The first row that ends below `from` is the last one that starts at or above it; the rows
  // made end with the last that starts above `to`.
  const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), from);
  const int first = std::max(0, static_cast<int>(after - m_tops.begin()) - 1);
  const int end = static_cast<int>(std::lower_bound(m_tops.begin(), m_tops.end(), to) - m_tops.begin());
  return first < end && from < implicitHeight() ? std::pair{first, end} : std::pair{0, 0};
}

void LazyColumn::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemChildAddedChange) {
    // A made row that grows or shrinks moves the rows below it.
    connect(value.item, &QQuickItem::heightChanged, this, &QQuickItem::polish);
    polish();
  } else if (change == ItemChildRemovedChange) {
    disconnect(value.item, nullptr, this, nullptr);
    polish();
  }
}

void LazyColumn::updatePolish() {
  // The rows made, each with the row it stands for; what they measure is known from now on.
  std::vector<std::pair<QQuickItem*, int>> made;
  for (QQuickItem* child : childItems()) {
    const auto* attached =
        qobject_cast<LazyColumnAttached*>(qmlAttachedPropertiesObject<LazyColumn>(child, false));
    if (attached == nullptr || attached->shownRow() < 0) {
      continue;
    }
    const int row = m_shown.mapToSource(m_shown.index(attached->shownRow(), 0)).row();
    if (row < 0) {
      continue;
    }
    made.emplace_back(child, row);
    m_heights.insert(keyOf(row), child->height());
    m_kindHeight[isTallKind(row) ? 1 : 0] = child->height();
  }
  placeRows();
  m_settled = true;
  for (const auto& [child, row] : made) {
    const QPointF place(0, m_tops[static_cast<std::size_t>(row)]);
    m_settled = m_settled && child->position() == place;
    child->setPosition(place);
  }
  // The rows in reach are made (or let go) now, and placed in the polish this asks for.
  const auto [first, end] = rowsInReach();
  if (m_shown.setRange(first, end)) {
    m_settled = false;
    polish();
  }
}

void LazyColumn::makeShownRows() {
  // Each round places what the one before made; the rows made may show that others are in reach.
  for (int round = 0; round < 8; ++round) {
    ensurePolished();
    if (m_settled) {
      return;
    }
  }
}

} // namespace torvik

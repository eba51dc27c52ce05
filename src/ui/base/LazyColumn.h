#pragma once

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSortFilterProxyModel>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvik {

class LazyColumn;

/// What a row made by a `LazyColumn` tells it: which of its shown rows it stands for.
class LazyColumnAttached : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  /// The row of the column's `shownRows` the item stands for (the delegate's `index`).
  Q_PROPERTY(int shownRow READ shownRow WRITE setShownRow NOTIFY shownRowChanged)

public:
  explicit LazyColumnAttached(QObject* item);

  int shownRow() const { return m_shownRow; }
  void setShownRow(int row);

Q_SIGNALS:
  void shownRowChanged();

private:
  int m_shownRow = -1;
};

/// The rows near a column's shown area: a contiguous stretch of its rows.
class ShownRowRange final : public QSortFilterProxyModel {
  Q_OBJECT

public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  int first() const { return m_first; }
  int end() const { return m_end; }
  /// Shows the rows from `first` up to `end`; false when they were shown already.
  bool setRange(int first, int end);

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
  int m_first = 0;
  int m_end = 0;
};

/// A column of a model's rows of which only those in or near the part on screen are made, so that
/// a list of a thousand rows costs what a screen of them costs. A `Repeater` inside it makes the
/// rows of `shownRows`, each delegate saying which it stands for (`LazyColumn.shownRow: index`);
/// the column places them, one below the other, where all the rows before them would stand, and is
/// as high as all of them. A row not made yet is taken to be as tall as the last row made of its
/// kind: rows alike in whether their `heightRole` is empty; a row once made keeps its height, by
/// its "key" role where the model has one.
class LazyColumn : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(LazyColumnAttached)
  Q_PROPERTY(QAbstractItemModel* rows READ rows WRITE setRows NOTIFY rowsChanged)
  /// The rows to make now, for the `Repeater` inside.
  Q_PROPERTY(QAbstractItemModel* shownRows READ shownRows CONSTANT)
  /// The part of the column on screen, in its own coordinates; every row while none is set.
  Q_PROPERTY(QRectF shownArea READ shownArea WRITE setShownArea NOTIFY shownAreaChanged)
  /// How far above and below the shown area rows are made too, so that a row is there before it
  /// scrolls into sight (and the keyboard's next row is there to take it); the shown area's height
  /// unless set.
  Q_PROPERTY(qreal reach READ reach WRITE setReach NOTIFY reachChanged)
  Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
  Q_PROPERTY(QString heightRole READ heightRole WRITE setHeightRole NOTIFY heightRoleChanged)

public:
  explicit LazyColumn(QQuickItem* parent = nullptr);

  static LazyColumnAttached* qmlAttachedProperties(QObject* object);

  QAbstractItemModel* rows() const { return m_rows; }
  void setRows(QAbstractItemModel* rows);
  QAbstractItemModel* shownRows() const { return const_cast<ShownRowRange*>(&m_shown); }
  QRectF shownArea() const { return m_shownArea; }
  void setShownArea(const QRectF& area);
  qreal reach() const { return m_reach; }
  void setReach(qreal reach);
  qreal spacing() const { return m_spacing; }
  void setSpacing(qreal spacing);
  QString heightRole() const { return m_heightRole; }
  void setHeightRole(const QString& role);

  /// Where the row stands in the column, made or not: its top and its height (as far as known).
  Q_INVOKABLE QRectF placeOf(int row) const;
  /// Makes and places the rows in reach of the shown area now, rather than before the next frame:
  /// for a caller that has just brought a row near the view and needs it.
  Q_INVOKABLE void makeShownRows();

Q_SIGNALS:
  void rowsChanged();
  void shownAreaChanged();
  void reachChanged();
  void spacingChanged();
  void heightRoleChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void updatePolish() override;

private:
  /// The rows' tops, from their heights as known now, and the column's height.
  void placeRows();
  /// The height the row has or is taken to have.
  qreal heightOf(int row) const;
  QString keyOf(int row) const;
  bool isTallKind(int row) const;
  /// Which rows lie within reach of the shown area.
  std::pair<int, int> rowsInReach() const;
  void findRoles();

  QPointer<QAbstractItemModel> m_rows;
  ShownRowRange m_shown;
  QRectF m_shownArea;
  qreal m_reach = -1;
  qreal m_spacing = 0;
  QString m_heightRole;
  int m_keyRole = -1;
  int m_kindRole = -1;
  /// Heights of rows made, by key; the last made row's height of each kind.
  QHash<QString, qreal> m_heights;
  qreal m_kindHeight[2] = {-1, -1};
  std::vector<qreal> m_tops;
  /// The last polish made no row, let none go and found every made row where it was placed.
  bool m_settled = false;
};

} // namespace torvik

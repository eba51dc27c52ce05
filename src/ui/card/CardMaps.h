#pragma once

#include "panel/CardView.h"

#include <QList>
#include <QString>
#include <QVariantMap>

/// The card's records as the maps its QML views read: every text as a QString, every optional
/// as a flag and a value, every tone as the name of its colour role.
namespace torvik::CardMaps {

/// "broken", "degraded", "healthy" or "neutral".
QString tone(CardTone tone);

/// Everything but the lists, which go to keyed models (below): the header, the problem boxes,
/// notes, the "Used by" and tools blocks' titles and folds, the actions.
QVariantMap card(const CardView& view);

QVariantMap askRow(const CardAskRowView& row);
QVariantMap usedByRow(const CardUsedByRowView& row);
QVariantMap toolRow(const CardToolRowView& row);
QVariantMap compareRow(const CardCompareRowView& row);

/// The switch preview without its rows.
QVariantMap sheet(const SwitchSheetView& view);
QVariantMap changeRow(const SwitchChangeRowView& row);
QVariantMap skippedRow(const SwitchSkippedRowView& row);

/// The rows keyed by their place in the list ("key"), each keeping what it stands for in "itemId": a
/// card drawn for another server then fills the rows already drawn instead of making new ones.
QList<QVariantMap> positional(QList<QVariantMap> rows);

/// The roles of the keyed models of each kind of row ("key" besides).
QList<QByteArray> askRoles();
QList<QByteArray> usedByRoles();
QList<QByteArray> toolRoles();
QList<QByteArray> compareRoles();
QList<QByteArray> changeRoles();
QList<QByteArray> skippedRoles();

} // namespace torvik::CardMaps

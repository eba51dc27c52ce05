#pragma once

#include "card/CardView.h"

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

/// The rows keyed ("key") by what each stands for ("itemId": an ask's id, a config id, a tool's
/// name, a file's path), so that a row's delegate, with its hover and open menu, stays with it
/// when the order changes. An id that comes again gets its count appended, so no row is lost.
QList<QVariantMap> keyed(QList<QVariantMap> rows);

/// The roles of the keyed models of each kind of row ("key" besides).
QList<QByteArray> askRoles();
QList<QByteArray> usedByRoles();
QList<QByteArray> toolRoles();
QList<QByteArray> compareRoles();
QList<QByteArray> changeRoles();
QList<QByteArray> skippedRoles();

} // namespace torvik::CardMaps

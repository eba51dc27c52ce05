#pragma once

#include "model/ServerIcon.h"
#include "ui/panel/PanelView.h"

#include <QString>
#include <QVariantMap>

namespace torvik {

class ServerIcons;

/// The rows of the panel as the QML views read them: one map per row, keyed by "key", holding
/// every text, flag and palette role the row draws, so the QML only lays them out.
namespace PanelRowMaps {

/// The name the icon views give a kind of server icon.
QString iconKind(ServerIcon::Kind kind);
/// A header, the turned-off fold or a server row of the Servers tab.
QVariantMap serverRow(const ServerListItem& item, ServerIcons& icons);
/// An agent of the Agents tab; `home` shortens its config paths.
QVariantMap agentRow(const AgentListItem& item, const QString& home);
/// A server row inside the open agent.
QVariantMap agentServerRow(const AgentServerItem& item);
/// A connector of the Claude account.
QVariantMap connectorRow(const ConnectorItem& item);
/// A service of the "Managed online" section.
QVariantMap managedOnlineRow(const ManagedOnlineItem& item);

/// The menu items of a server, as maps of action, title and symbol.
QVariantList menu(const ServerGroup& group, bool isPinned);

} // namespace PanelRowMaps

} // namespace torvik

#pragma once

#include "widgets/core/AgentsWidgetView.h"
#include "widgets/core/ProblemsWidgetView.h"
#include "widgets/core/StatusWidgetView.h"
#include "widgets/core/WidgetColors.h"

#include <QColor>
#include <QVariantMap>
#include <functional>

/// The widgets' contents as the views read them: plain maps and lists of texts, numbers and
/// colours. Every text stays the snapshot's own; the views draw it as plain text.
namespace torvik::WidgetContentMaps {

/// Whether a logo image of that name ships with torvik.
using LogoExists = std::function<bool(const std::string& name)>;

QColor color(WidgetColor color);
/// The colours of one look; `faded` takes the colour out of every one of them, as a stale
/// widget is drawn.
QVariantMap palette(WidgetScheme scheme, bool faded, bool translucent);
QVariantMap ring(const RingLook& ring);
QVariantMap status(const StatusWidgetContent& content);
QVariantMap problems(const ProblemsWidgetContent& content);
QVariantMap agents(const AgentsWidgetContent& content, const LogoExists& logoExists);

} // namespace torvik::WidgetContentMaps

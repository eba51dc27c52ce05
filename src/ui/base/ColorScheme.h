#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// The two colour schemes a view is drawn in, as QML sees them (`ColorScheme.Dark`).
namespace ColorSchemeNS {
Q_NAMESPACE
QML_NAMED_ELEMENT(ColorScheme)
enum class ColorScheme { Light, Dark };
Q_ENUM_NS(ColorScheme)
} // namespace ColorSchemeNS

using ColorScheme = ColorSchemeNS::ColorScheme;

} // namespace torvik

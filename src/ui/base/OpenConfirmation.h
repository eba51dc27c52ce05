#pragma once

#include <QString>
#include <QVariantMap>

/// The warning shown before a config file opens in an editor (`ConfirmOpenDialog` draws it): any
/// window with config paths asks it first and opens the file only after the user said yes.
namespace torvik::OpenConfirmation {

/// "Open <file name>?".
QString title(const QString& path);
/// The full path, which application opens it, and what could go wrong.
QString details(const QString& path);
/// What the dialog reads: the path, the title and the details.
QVariantMap request(const QString& path);

} // namespace torvik::OpenConfirmation

#include "ui/base/OpenConfirmation.h"

#include "model/MenuText.h"

#include <QFileInfo>
#include <optional>

namespace torvik::OpenConfirmation {

QString title(const QString& path) {
  return QStringLiteral("Open ") + QFileInfo(path).fileName() + QLatin1Char('?');
}

QString details(const QString& path) {
  // The desktop picks the application; which one is not known before it opens.
  return QString::fromStdString(MenuText::openConfigDetails(path.toStdString(), std::nullopt));
}

QVariantMap request(const QString& path) {
  return {{QStringLiteral("path"), path},
          {QStringLiteral("title"), title(path)},
          {QStringLiteral("details"), details(path)}};
}

} // namespace torvik::OpenConfirmation

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// Health words for QML: states travel as their raw names ("healthy", "needsApp", ...).
class Health final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  explicit Health(QObject* parent = nullptr);

  /// The spoken word of a health mark that has no word of its own; "Checking" for a name that
  /// is no state.
  Q_INVOKABLE static QString defaultLabel(const QString& state);
};

} // namespace torvik

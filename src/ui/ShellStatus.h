#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace torvik {

/// What the panel window shows until the panel's own views take its place: the overall state
/// in words and one row per server (name and state).
class ShellStatus final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(QVariantList servers READ servers NOTIFY changed)

public:
  using QObject::QObject;

  QString summary() const { return m_summary; }
  QVariantList servers() const { return m_servers; }

  void set(QString summary, QVariantList servers);

Q_SIGNALS:
  void changed();

private:
  QString m_summary;
  QVariantList m_servers;
};

} // namespace torvik

#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// What `AgentBadgeView` draws for one agent label.
class AgentBadgeInfo {
  Q_GADGET
  Q_PROPERTY(QString agent MEMBER agent CONSTANT)
  Q_PROPERTY(QString monogram MEMBER monogram CONSTANT)
  Q_PROPERTY(QString logoName MEMBER logoName CONSTANT)
  Q_PROPERTY(bool hasLogo MEMBER hasLogo CONSTANT)
  Q_PROPERTY(QString displayLabel MEMBER displayLabel CONSTANT)

public:
  QString agent;        ///< the bare agent name
  QString monogram;     ///< drawn when there is no logo
  QString logoName;     ///< the logo's asset name, empty when the agent has none
  bool hasLogo = false; ///< a logo is named and its picture is part of the application
  QString displayLabel; ///< tooltip and spoken label
};

/// Icon addresses for QML: builds "image://torvik/..." URLs and says which pictures exist.
class Icons final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  explicit Icons(QObject* parent = nullptr);

  /// The address of an icon: kind "symbol", "asset", "file" or "fallback", its name, a tint
  /// (an invalid colour keeps the picture's own colours), the share of the side it fits into,
  /// and an optional round cut (x, y, radius in units of the side; radius 0 for none).
  Q_INVOKABLE static QUrl url(const QString& kind,
                              const QString& name,
                              const QColor& tint,
                              qreal box = 1.0,
                              qreal cutX = 0,
                              qreal cutY = 0,
                              qreal cutRadius = 0);
  /// Whether a logo asset ("server-github", "agent-cursor") is part of the application.
  Q_INVOKABLE static bool hasAsset(const QString& name);
  /// Whether a symbol name of the design has a picture.
  Q_INVOKABLE static bool hasSymbol(const QString& name);
  /// Two letters standing in for a logo the application does not have: "server-pubmed" → "Pu".
  Q_INVOKABLE static QString monogram(const QString& assetName);
  /// The badge of an agent label.
  Q_INVOKABLE static torvik::AgentBadgeInfo agentBadge(const QString& label);
};

} // namespace torvik

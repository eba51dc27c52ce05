/*
 * Writes the image addresses that IconProvider takes apart again, and tells which pictures exist
 * by testing the resource paths that IconProvider gives. Style keys are left out when they would
 * have no effect, so the key names, number format and defaults must match what the provider
 * parses. The badge of an agent joins the model's data with the same test for a picture. Nothing
 * is kept between calls.
 */
#include "ui/base/Icons.h"

#include "model/AgentBadge.h"
#include "ui/base/IconProvider.h"
#include "ui/base/QtText.h"

#include <QFile>
#include <QUrlQuery>

namespace torvik {

namespace {

using QtText::text;

// Six significant digits with a point whatever the locale: a third becomes "0.333333". A decimal
// comma would break the comma-separated cut.
QString number(qreal value) {
  return QString::number(value, 'g', 6);
}

} // namespace

Icons::Icons(QObject* parent) : QObject(parent) {}

QUrl Icons::url(const QString& kind,
                const QString& name,
                const QColor& tint,
                qreal box,
                qreal cutX,
                qreal cutY,
                qreal cutRadius) {
  QString address = QStringLiteral("image://torvik/") + kind;
  if (kind != QStringLiteral("fallback")) {
    // A slash in the name is encoded too, so "/home/a b.png" becomes "%2Fhome%2Fa%20b.png" and the
    // one plain slash still parts kind from name.
    address += QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(name));
  }
  QUrlQuery query;
  if (tint.isValid()) {
    // The '#' is encoded because a plain one would start the URL's fragment. The form with alpha
    // keeps a translucent tint.
    query.addQueryItem(QStringLiteral("tint"),
                       QString::fromUtf8(QUrl::toPercentEncoding(tint.name(QColor::HexArgb))));
  }
  if (box != 1.0) {
    query.addQueryItem(QStringLiteral("box"), number(box));
  }
  if (cutRadius > 0) {
    query.addQueryItem(QStringLiteral("cut"),
                       number(cutX) + QLatin1Char(',') + number(cutY) + QLatin1Char(',') + number(cutRadius));
  }
  // The provider does not read the stamp; it only makes the address differ. A file without a stamp
  // gets 0.
  if (kind == QStringLiteral("file")) {
    // The address changes with the file, so a replaced icon is drawn anew.
    query.addQueryItem(QStringLiteral("stamp"), QString::number(OwnIconCache::stamp(name).value_or(0)));
  }
  if (!query.isEmpty()) {
    address += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
  }
  return QUrl(address);
}

bool Icons::hasAsset(const QString& name) {
  return !name.isEmpty() && QFile::exists(IconProvider::assetPath(name));
}

bool Icons::hasSymbol(const QString& name) {
  return !name.isEmpty() && QFile::exists(IconProvider::symbolPath(name));
}

// At most one prefix is dropped, and characters that are neither letters nor digits are skipped:
// "agent-9-lives" gives "9l". A name without letters or digits gives an empty string.
QString Icons::monogram(const QString& assetName) {
  QString name = assetName;
  for (const QString& prefix : {QStringLiteral("server-"), QStringLiteral("agent-")}) {
    if (name.startsWith(prefix)) {
      name = name.mid(prefix.size());
      break;
    }
  }
  QString letters;
  for (const QChar c : name) {
    if (c.isLetterOrNumber()) {
      letters += letters.isEmpty() ? c.toUpper() : c.toLower();
      if (letters.size() == 2) {
        break;
      }
    }
  }
  return letters;
}

// The spoken label is built from the agent name that the badge found, not from the label passed
// in. An agent without a logo name has an empty one here, for which hasAsset answers false.
AgentBadgeInfo Icons::agentBadge(const QString& label) {
  const std::string utf8 = QtText::core(label);
  const AgentBadge badge = AgentBadge::forLabel(utf8);
  AgentBadgeInfo info;
  info.agent = text(badge.agent);
  info.monogram = text(badge.monogram);
  info.logoName = badge.logoName ? text(*badge.logoName) : QString();
  info.hasLogo = hasAsset(info.logoName);
  info.displayLabel = text(AgentBadge::displayLabel(badge.agent));
  return info;
}

} // namespace torvik

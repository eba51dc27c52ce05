/*
 * Turns a piece of QML text into live items in a shown window, and lets tests find those items,
 * photograph them and wait for them to change. The constructor does the building, and the lookups
 * then walk the visual tree below the frame, or below the window's content item where popups count
 * too. Whatever depends on time goes through waitFor, which keeps the event loop turning while a
 * condition is checked again and again.
 */
#include "support/ViewHarness.h"

#include "ui/base/PressGuard.h"
#include "ui/base/UiSetup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test {

ViewHarness::ViewHarness(const QString& qml, QSize size, ColorScheme scheme, const Setup& setup)
    : m_window(std::make_unique<QQuickWindow>()), m_scheme(scheme) {
  // The engine is set up first, since a setup may already ask for its appearance, and the setup
  // runs before the component is created, so that bindings find its context properties when first
  // evaluated.
  UiSetup::installInto(m_engine);
  if (setup) {
    setup(m_engine);
  }
  const QString schemeName =
      scheme == ColorScheme::Dark ? QStringLiteral("ColorScheme.Dark") : QStringLiteral("ColorScheme.Light");
  // Both values go in with a single arg call, which substitutes in one pass, so a "%1" inside the
  // view's own text is left as it is.
  const QString text =
      QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Torvik.Ui\nimport Torvik.Panel\n"
                     "import Torvik.Card\n"
                     "Rectangle {\n id: frame\n property themeColors theme: "
                     "Theme.colors(%1, false)\n color: theme.background\n%2\n}\n")
          .arg(schemeName, qml);
  QQmlComponent component(&m_engine);
  component.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/test/View.qml")));
  QObject* created = component.create();
  EXPECT_TRUE(created != nullptr) << component.errorString().toStdString();
  m_frame = qobject_cast<QQuickItem*>(created);
  // When creation fails, m_frame stays null and the window is never shown; subject, item and find
  // check for that.
  if (m_frame == nullptr) {
    delete created;
    return;
  }
  m_frame->setSize(size);
  // The parent item makes the frame part of the drawn scene, while the QObject parent set next
  // makes the window its owner.
  m_frame->setParentItem(m_window->contentItem());
  m_frame->setParent(m_window.get());
  m_window->resize(size);
  m_window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
}

ViewHarness::~ViewHarness() {
  // Deletes the frame along with the window while the engine that made its items still lives.
  m_window.reset();
}

QQuickItem* ViewHarness::subject() const {
  if (m_frame == nullptr || m_frame->childItems().isEmpty()) {
    ADD_FAILURE() << "the view has no items";
    return nullptr;
  }
  return m_frame->childItems().constFirst();
}

namespace {

/// Searches the visual tree, which holds delegates whatever object owns them.
QQuickItem* findItem(QQuickItem* under, const QString& objectName) {
  // Depth first, so the first match in child order wins, and hidden items count as well.
  for (QQuickItem* child : under->childItems()) {
    if (child->objectName() == objectName) {
      return child;
    }
    if (QQuickItem* found = findItem(child, objectName)) {
      return found;
    }
  }
  return nullptr;
}

} // namespace

QQuickItem* ViewHarness::item(const QString& objectName) const {
  auto* found = m_frame != nullptr ? findItem(m_frame, objectName) : nullptr;
  if (found == nullptr) {
    ADD_FAILURE() << "no item named " << objectName.toStdString();
  }
  return found;
}

QQuickItem* ViewHarness::find(const QString& objectName) const {
  return m_frame != nullptr ? findItem(m_frame, objectName) : nullptr;
}

QImage ViewHarness::grab() {
  return m_window->grabWindow();
}

QString ViewHarness::shotsFolder() {
  const QString overridden = qEnvironmentVariable("TORVIK_UI_SHOTS");
  return overridden.isEmpty() ? QStringLiteral(TORVIK_UI_SHOTS_DIR) : overridden;
}

void ViewHarness::saveShot(const QString& name) {
  const QString folder = shotsFolder();
  QDir().mkpath(folder);
  const QString suffix =
      m_scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
  // Drawn at another size than the usual twice (a run at another scale), the shot keeps the usual
  // one and says its scale.
  const QString ratio = qEnvironmentVariable("QT_SCALE_FACTOR");
  // With the factor "1.5", a light shot named "panel" becomes "panel-at-1.5-light.png"; with "2"
  // or none it is "panel-light.png". The factor is compared as text, so "2.0" gets a scale part
  // too.
  const QString scale =
      ratio.isEmpty() || ratio == QStringLiteral("2") ? QString() : QStringLiteral("-at-") + ratio;
  const QString path = folder + QLatin1Char('/') + name + scale + suffix;
  EXPECT_TRUE(grab().save(path)) << "cannot save " << path.toStdString();
}

bool ViewHarness::waitFor(const std::function<bool()>& condition, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  // The condition is checked before the deadline, so one that already holds succeeds without
  // turning the loop, and one met during the last turn still counts.
  while (!condition()) {
    if (deadline.hasExpired()) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents returns at once when nothing is pending; this short wait keeps the loop from
    // spinning.
    QTest::qWait(5);
  }
  return true;
}

Appearance* appearanceOf(QQmlEngine& engine) {
  return &UiSetup::appearance(engine);
}

QRectF rectIn(const QQuickItem* item, const QQuickItem* frame) {
  return item->mapRectToItem(frame, QRectF(0, 0, item->width(), item->height()));
}

QList<QQuickItem*> textItemsUnder(QQuickItem* root) {
  QList<QQuickItem*> found;
  for (QQuickItem* child : root->childItems()) {
    // QQuickText is a private class of Qt, so it is matched by name; inherits also accepts types
    // derived from Text in QML.
    if (child->inherits("QQuickText")) {
      found.append(child);
    }
    found.append(textItemsUnder(child));
  }
  return found;
}

bool drawsPlainText(const QQuickItem* text) {
  // Text.PlainText; the default, Text.AutoText, draws what looks like markup as rich text.
  return text->property("textFormat").toInt() == 0;
}

bool showsItsFocusRing(const QQuickItem* item) {
  for (const QQuickItem* child : item->childItems()) {
    // The class name of a type written in QML carries a generated suffix, hence the prefix match.
    // Only direct children are looked at.
    if (QString::fromLatin1(child->metaObject()->className()).startsWith(QStringLiteral("FocusRing")) &&
        child->isVisible()) {
      return true;
    }
  }
  return false;
}

QQuickItem* toolTipTextNow(ViewHarness& view) {
  for (QQuickItem* item : textItemsUnder(view.window().contentItem())) {
    if (item->objectName() == QStringLiteral("toolTipText") && item->isVisible()) {
      return item;
    }
  }
  return nullptr;
}

QQuickItem* shownToolTipText(ViewHarness& view) {
  QQuickItem* tip = nullptr;
  // Each check overwrites tip, so after a timeout it holds the null of the last one.
  ViewHarness::waitFor([&] {
    tip = toolTipTextNow(view);
    return tip != nullptr;
  });
  return tip;
}

bool pressesActIn(QQuickWindow& window) {
  // A std::function rather than auto, because the lambda has to call itself to descend the tree.
  const std::function<bool(QQuickItem*)> guarded = [&](QQuickItem* under) {
    for (QQuickItem* child : under->childItems()) {
      const auto* guard = qobject_cast<PressGuard*>(child);
      if ((guard != nullptr && guard->guarding()) || guarded(child)) {
        return true;
      }
    }
    return false;
  };
  if (!ViewHarness::waitFor([&] { return !guarded(window.contentItem()); })) {
    return false;
  }
  // The user's pause shows in the press times too: the next press of Qt's test events is no second
  // press of a double click.
  QTest::lastMouseTimestamp += QGuiApplication::styleHints()->mouseDoubleClickInterval();
  return true;
}

} // namespace torvik::test

#pragma once

#include "ui/base/Appearance.h"
#include "ui/base/ColorScheme.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace torvik::test {

/// Both schemes, for views that are checked and photographed in light and dark.
inline constexpr std::array<ColorScheme, 2> kSchemes = {ColorScheme::Light, ColorScheme::Dark};

/// One view under test: QML text shown in an offscreen window of a fixed size.
///
/// The text is placed inside a frame filled with the scheme's background whose `theme` property
/// holds the scheme's palette (`frame.theme`); the first item of the text is the subject.
/// Screenshots go to TORVIK_UI_SHOTS, or build/ui-shots/, as "<name>-light.png" and
/// "<name>-dark.png".
class ViewHarness {
public:
  /// Runs before the QML text is made: context properties, singletons' settings.
  using Setup = std::function<void(QQmlEngine&)>;

  ViewHarness(const QString& qml,
              QSize size,
              ColorScheme scheme = ColorScheme::Light,
              const Setup& setup = {});
  ~ViewHarness();

  QQmlEngine& engine() { return m_engine; }
  QQuickWindow& window() { return *m_window; }
  /// The frame holding the view.
  QQuickItem* frame() const { return m_frame; }
  /// The first item of the QML text.
  QQuickItem* subject() const;
  /// The item of that object name under the frame; fails the test when there is none.
  QQuickItem* item(const QString& objectName) const;
  /// The same, or none without a failure.
  QQuickItem* find(const QString& objectName) const;
  ColorScheme scheme() const { return m_scheme; }

  /// The window as drawn now, in device pixels.
  QImage grab();
  /// Saves the window as "<name>-light.png" or "<name>-dark.png" in the screenshot folder.
  void saveShot(const QString& name);
  /// The folder screenshots are saved to.
  static QString shotsFolder();

  /// Turns the event loop until `condition` holds or a generous deadline passes.
  static bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000);

private:
  QQmlEngine m_engine;
  std::unique_ptr<QQuickWindow> m_window;
  QQuickItem* m_frame = nullptr;
  ColorScheme m_scheme;
};

/// The application's appearance singleton of an engine.
Appearance* appearanceOf(QQmlEngine& engine);

/// The item's rectangle in the frame's coordinates.
QRectF rectIn(const QQuickItem* item, const QQuickItem* frame);

/// Every text item (a Text or one made from it) under `root`, the open popups of the window's
/// overlay included when `root` is the window's content item.
QList<QQuickItem*> textItemsUnder(QQuickItem* root);

/// Whether a text item draws its text as plain text, never as markup.
bool drawsPlainText(const QQuickItem* text);

/// Whether the item draws a focus ring that shows.
bool showsItsFocusRing(const QQuickItem* item);

/// The text item of the tool tip (a PlainToolTip) shown in the view's window now, or none.
QQuickItem* toolTipTextNow(ViewHarness& view);

/// The text item of the tool tip (a PlainToolTip) once one shows in the view's window; none when
/// none shows before a generous deadline.
QQuickItem* shownToolTipText(ViewHarness& view);

/// Waits until nothing in the window takes the pointer's presses without acting for having just
/// shown (a switch's preview, a warning, an agent's ask: `PressGuard`), as a user reads what
/// showed before clicking in it; false when something still does past a generous deadline. The
/// next press of Qt's test events then comes a double click's time after the last.
bool pressesActIn(QQuickWindow& window);

} // namespace torvik::test

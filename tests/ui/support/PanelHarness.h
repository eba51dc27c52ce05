#pragma once

#include "support/DemoPanel.h"
#include "support/ViewHarness.h"

#include <QQmlContext>
#include <memory>

namespace torvik::test {

/// The panel's root view over a demo panel, drawn in the scheme's theme ("light" or "dark").
inline std::unique_ptr<ViewHarness>
panelHarness(DemoPanel& demo, ColorScheme scheme, const QString& extra = {}) {
  const QString theme = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
  return std::make_unique<ViewHarness>(
      QStringLiteral("MenuBarPanelView { objectName: \"panelRoot\"; panel: bridge\n%1 }").arg(extra),
      QSize(380, 560), scheme, [&demo, theme](QQmlEngine& engine) {
        engine.rootContext()->setContextProperty(QStringLiteral("bridge"), &demo.bridge());
        appearanceOf(engine)->setThemeRaw(theme);
      });
}

/// A text property of an item.
inline QString textOf(QQuickItem* item) {
  return item != nullptr ? item->property("text").toString() : QString();
}

} // namespace torvik::test

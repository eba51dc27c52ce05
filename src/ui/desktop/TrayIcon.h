#pragma once

#include "model/AggregateState.h"
#include "ui/base/ColorScheme.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace torvik {

/// The tray icon: the overall state as a picture with a spoken description, a left click that
/// opens the panel, and the app menu on the right click.
class TrayIcon final : public QObject {
  Q_OBJECT

public:
  /// The menu is the app menu; it must outlive the icon.
  explicit TrayIcon(QMenu* appMenu, QObject* parent = nullptr);
  ~TrayIcon() override;

  /// Whether a tray host runs on the desktop now.
  static bool isAvailable();

  /// Shows the icon in the tray.
  void show();
  /// Redraws the icon for the state, the waiting asks and the desktop's scheme; nothing when
  /// none of them changed.
  void update(AggregateState aggregate, bool asksYou, ColorScheme scheme);

  /// The icon's rectangle on the screen, when the tray host tells it.
  std::optional<QRect> geometry() const;
  /// The spoken description shown as the tooltip.
  QString toolTip() const;
  bool isVisible() const;

  /// Called with the icon's rectangle (when known) when the user clicks the icon.
  std::function<void(const std::optional<QRect>&)> onClicked;

private:
  std::unique_ptr<QSystemTrayIcon> m_icon;
  struct Drawn {
    AggregateState aggregate;
    bool asksYou;
    ColorScheme scheme;
    bool operator==(const Drawn&) const = default;
  };
  std::optional<Drawn> m_drawn;
};

} // namespace torvik

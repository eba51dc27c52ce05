#pragma once

#include "widgets/core/TorvikWidgetEntry.h"
#include "widgets/core/TorvikWidgetsBundle.h"
#include "widgets/core/WidgetColors.h"

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <unicode/timezone.h>

namespace torvik {

/// One widget as its view sees it: which widget in which size, its look, and what it shows now.
/// The host hands it each entry; the view only draws and reports the user's requests.
class WidgetBridge final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(QString family READ family CONSTANT)
  Q_PROPERTY(QString displayName READ displayName CONSTANT)
  Q_PROPERTY(QString description READ description CONSTANT)
  Q_PROPERTY(int widgetWidth READ widgetWidth CONSTANT)
  Q_PROPERTY(int widgetHeight READ widgetHeight CONSTANT)
  Q_PROPERTY(int contentMargin READ contentMargin CONSTANT)
  Q_PROPERTY(int cornerRadius READ cornerRadius CONSTANT)
  Q_PROPERTY(bool dark READ dark NOTIFY lookChanged)
  Q_PROPERTY(bool translucent READ translucent NOTIFY lookChanged)
  Q_PROPERTY(QVariantMap colors READ colors NOTIFY lookChanged)
  Q_PROPERTY(QVariantMap content READ content NOTIFY contentChanged)
  /// How many of this widget in this size are on the desktop: what a gallery's sample may remove.
  Q_PROPERTY(int placedCount READ placedCount NOTIFY placedCountChanged)

public:
  WidgetBridge(WidgetKind kind, WidgetFamily family, QObject* parent = nullptr);

  QString kind() const;
  QString family() const;
  QString displayName() const;
  QString description() const;
  int widgetWidth() const;
  int widgetHeight() const;
  int contentMargin() const;
  int cornerRadius() const;
  bool dark() const { return m_scheme == WidgetScheme::dark; }
  bool translucent() const { return m_translucent; }
  QVariantMap colors() const { return m_colors; }
  QVariantMap content() const { return m_content; }

  WidgetKind widgetKind() const { return m_kind; }
  WidgetFamily widgetFamily() const { return m_family; }

  /// Draws the entry; `now` is what the "checked …" age counts to.
  void show(const TorvikWidgetEntry& entry, Date now, const icu::TimeZone& zone);
  /// The desktop's scheme, and whether a compositor blends the widget with what lies behind.
  void setLook(WidgetScheme scheme, bool translucent);

  int placedCount() const { return m_placedCount; }
  void setPlacedCount(int count);

  /// What the view's menu asks for (a gallery's sample: its buttons); unset when drawing pictures.
  /// A sample's removal takes the newest of its widgets off the desktop.
  std::function<void()> onRemove;
  std::function<void()> onAddWidgets;
  Q_INVOKABLE bool canRemove() const { return static_cast<bool>(onRemove); }
  Q_INVOKABLE void remove();
  Q_INVOKABLE void addWidgets();
  /// The same from the menu of the widget `widget`, whose window is not heard taking the keyboard
  /// back as the gallery comes.
  Q_INVOKABLE void addWidgetsLeaving(QQuickItem* widget);
  /// Tab (`forward`) or Shift+Tab went past the last (or first) control of the view's window: the
  /// keyboard goes on to the next window of the widgets, if there is another; true when it went.
  std::function<bool(bool forward)> onHandKeyboardOn;
  Q_INVOKABLE bool handKeyboardOn(bool forward);

Q_SIGNALS:
  void lookChanged();
  void contentChanged();
  void placedCountChanged();

private:
  void updateColors();

  const WidgetKind m_kind;
  const WidgetFamily m_family;
  WidgetScheme m_scheme = WidgetScheme::light;
  bool m_translucent = false;
  bool m_stale = false;
  int m_placedCount = 0;
  QVariantMap m_colors;
  QVariantMap m_content;
};

} // namespace torvik

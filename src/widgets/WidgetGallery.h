#pragma once

#include "widgets/WidgetBridge.h"

#include <QMargins>
#include <QQuickWindow>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;

namespace torvik {

/// The window to choose a widget from: every widget in each size it comes in, drawn from the
/// sample snapshot, each with a button that places it and, while one of them is on the desktop, one
/// that removes it. Escape and Ctrl+W close it, as they close every other window of torvik; Tab
/// past its last button (Shift+Tab before its first) goes on to the placed widgets.
class WidgetGallery final : public QQuickWindow {
  Q_OBJECT

public:
  /// What the gallery's buttons ask of the host.
  struct Requests {
    /// Puts that widget in that size on the desktop.
    std::function<void(WidgetKind, WidgetFamily)> place;
    /// Takes the newest of that widget in that size off the desktop.
    std::function<void(WidgetKind, WidgetFamily)> remove;
    /// Tab went past the gallery's last button (`forward`), or Shift+Tab before its first: the
    /// keyboard goes on to a placed widget, if any; true when it went.
    std::function<bool(bool forward)> handKeyboardOn;
  };

  WidgetGallery(QQmlEngine& engine,
                const TorvikWidgetEntry& sample,
                const icu::TimeZone& zone,
                Requests requests);
  ~WidgetGallery() override;

  /// The keyboard comes from a placed widget: the window is activated, its first button (its
  /// last, coming back with Shift+Tab) taking the keyboard.
  void takeKeyboard(bool forward);

  void setLook(WidgetScheme scheme);
  /// Fits the window into a screen's usable area: as high as its samples where its frame fits
  /// around them there, else as high as the area leaves, the samples scrolling inside; its whole
  /// frame in the middle of the area.
  void fitInto(const QRect& area);
  const std::vector<std::unique_ptr<WidgetBridge>>& samples() const { return m_samples; }

  /// The sample of each widget in each of its sizes, in the bundle's order.
  static std::vector<std::unique_ptr<WidgetBridge>> sampleBridges();

  /// The lowest the window is made, however low the screen: a row of samples with their titles.
  static constexpr int kMinimumHeight = 240;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  std::vector<std::unique_ptr<WidgetBridge>> m_samples;
  QQuickItem* m_view = nullptr;
  QRect m_area;
  /// The frame the window was fitted with: the window manager's is known once it is shown.
  QMargins m_fittedWith;
};

} // namespace torvik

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
/// sample snapshot, each with a button that places it. Escape and Ctrl+W close it, as they close
/// every other window of torvik.
class WidgetGallery final : public QQuickWindow {
  Q_OBJECT

public:
  using Place = std::function<void(WidgetKind, WidgetFamily)>;

  WidgetGallery(QQmlEngine& engine, const TorvikWidgetEntry& sample, const icu::TimeZone& zone, Place place);
  ~WidgetGallery() override;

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

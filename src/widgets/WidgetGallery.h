#pragma once

#include "widgets/WidgetBridge.h"

#include <QQuickWindow>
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
  const std::vector<std::unique_ptr<WidgetBridge>>& samples() const { return m_samples; }

  /// The sample of each widget in each of its sizes, in the bundle's order.
  static std::vector<std::unique_ptr<WidgetBridge>> sampleBridges();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::vector<std::unique_ptr<WidgetBridge>> m_samples;
  QQuickItem* m_view = nullptr;
};

} // namespace torvik

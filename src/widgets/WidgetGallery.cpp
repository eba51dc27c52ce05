#include "widgets/WidgetGallery.h"

#include "ui/base/FixedSize.h"
#include "ui/base/FramePlacement.h"
#include "widgets/WidgetScene.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QVariantList>

namespace torvik {

std::vector<std::unique_ptr<WidgetBridge>> WidgetGallery::sampleBridges() {
  std::vector<std::unique_ptr<WidgetBridge>> bridges;
  for (const TorvikWidget& widget : TorvikWidgetsBundle::widgets()) {
    for (const WidgetFamily family : widget.families) {
      bridges.push_back(std::make_unique<WidgetBridge>(widget.id, family));
    }
  }
  return bridges;
}

WidgetGallery::WidgetGallery(QQmlEngine& engine,
                             const TorvikWidgetEntry& sample,
                             const icu::TimeZone& zone,
                             Requests requests) {
  setTitle(QStringLiteral("torvik Widgets"));
  QVariantList samples;
  for (auto& bridge : sampleBridges()) {
    const WidgetKind kind = bridge->widgetKind();
    const WidgetFamily family = bridge->widgetFamily();
    bridge->show(sample, sample.date, zone);
    bridge->onAddWidgets = [place = requests.place, kind, family] { place(kind, family); };
    bridge->onRemove = [remove = requests.remove, kind, family] { remove(kind, family); };
    bridge->onHandKeyboardOn = requests.handKeyboardOn;
    samples.append(QVariant::fromValue<QObject*>(bridge.get()));
    m_samples.push_back(std::move(bridge));
  }
  m_view = WidgetScene::load(engine, *this, QStringLiteral("WidgetGalleryView"),
                             {{QStringLiteral("samples"), samples}, {QStringLiteral("dark"), false}});
}

WidgetGallery::~WidgetGallery() {
  // The view reads the bridges until it is gone.
  delete m_view;
}

void WidgetGallery::takeKeyboard(bool forward) {
  requestActivate();
  if (m_view != nullptr) {
    QMetaObject::invokeMethod(m_view, "takeKeyboard", Q_ARG(QVariant, forward));
  }
}

void WidgetGallery::keyPressEvent(QKeyEvent* event) {
  QQuickWindow::keyPressEvent(event);
  if (event->isAccepted()) {
    return;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
      event->matches(QKeySequence::Close)) {
    event->accept();
    close();
  }
}

void WidgetGallery::fitInto(const QRect& area) {
  if (m_view == nullptr || area.isEmpty()) {
    return;
  }
  m_area = area;
  m_fittedWith = frameMargins();
  // Not framed yet, it is fitted with room for a frame, so that its first frame fits too.
  const QMargins frame = FramePlacement::expectedFrame(m_fittedWith);
  const QSize content(qRound(m_view->implicitWidth()), qRound(m_view->implicitHeight()));
  const QSize size = FramePlacement::fittedContent(area, content, frame, kMinimumHeight);
  resize(size);
  m_view->setSize(size);
  setFramePosition(FramePlacement::frameTopLeft(area, size, frame));
}

void WidgetGallery::exposeEvent(QExposeEvent* event) {
  QQuickWindow::exposeEvent(event);
  // Framed by the window manager only once shown: fitted again around the frame it now has, where
  // the desktop lets programs place windows (a compositor places a window once, as it maps it, and
  // one grown after would run off the screen).
  if (isExposed() && !m_area.isEmpty() && frameMargins() != m_fittedWith && !FixedSize::compositorSizes()) {
    fitInto(m_area);
  }
}

void WidgetGallery::resizeEvent(QResizeEvent* event) {
  QQuickWindow::resizeEvent(event);
  // The samples fill the window, and scroll in it where it is lower than they are.
  if (m_view != nullptr) {
    m_view->setSize(size());
  }
}

void WidgetGallery::setLook(WidgetScheme scheme) {
  for (const auto& bridge : m_samples) {
    bridge->setLook(scheme, false);
  }
  if (m_view != nullptr) {
    m_view->setProperty("dark", scheme == WidgetScheme::dark);
  }
}

} // namespace torvik

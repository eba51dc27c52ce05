/*
 * Builds the release notes window on demand and takes it down again. open() reads the running
 * version's notes, creates a QML sheet inside a QQuickWindow, and shows that same window again
 * while it exists. The sheet's close request and the window's close button both end in close(),
 * which writes the version to the preferences and drops the window, so a later open() builds a new
 * one.
 */
#include "ui/app/WhatsNewLauncher.h"

#include "model/AppPreferences.h"
#include "ui/base/FixedSize.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

namespace torvik {

/// The window: its close button records the version as seen through the launcher, which then
/// takes the window away (it is never closed by itself).
class WhatsNewLauncher::Window final : public QQuickWindow {
public:
  explicit Window(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}

protected:
  void closeEvent(QCloseEvent* event) override {
    // The event is refused so that the window stays until close() takes it away, and the callback
    // is queued to run after this handler has returned. With the window as context, the call is
    // dropped if the window goes first.
    event->ignore();
    QMetaObject::invokeMethod(this, m_onClose, Qt::QueuedConnection);
  }

private:
  std::function<void()> m_onClose;
};

namespace {

/// A bullet's words as it shows them, without its Markdown: what a screen reader says.
QString spokenMarkdown(const QString& markdown) {
  QTextDocument document;
  document.setMarkdown(markdown);
  // simplified() joins lines and runs of spaces, so "**New**  panel" is spoken as "New panel".
  return document.toPlainText().simplified();
}

QVariantList linesForView(const std::vector<WhatsNew::Line>& lines) {
  QVariantList list;
  for (const WhatsNew::Line& line : lines) {
    const bool heading = line.kind == WhatsNew::Line::Kind::heading;
    const QString text = QString::fromStdString(line.text);
    list.append(QVariantMap{
        {QStringLiteral("heading"), heading},
        {QStringLiteral("text"), text},
        {QStringLiteral("spoken"), heading ? text : spokenMarkdown(text)},
    });
  }
  return list;
}

} // namespace

WhatsNewLauncher::WhatsNewLauncher(QQmlEngine& engine,
                                   std::shared_ptr<UserDefaults> defaults,
                                   QString notesFolder,
                                   QObject* parent)
    : QObject(parent), m_engine(engine), m_defaults(std::move(defaults)),
      m_notesFolder(std::move(notesFolder)) {}

QQuickWindow* WhatsNewLauncher::window() const {
  return m_window.get();
}

WhatsNewLauncher::~WhatsNewLauncher() = default;

bool WhatsNewLauncher::hasNotes() const {
  return WhatsNew::notes(WhatsNew::currentVersion(), m_notesFolder).has_value();
}

void WhatsNewLauncher::showIfUpdated() {
  // The launcher is the timer's context, so nothing opens if it is destroyed within the delay.
  // Whether the version was already seen is not asked here.
  QTimer::singleShot(kDelayMs, this, [this] { open(false); });
}

void WhatsNewLauncher::open(bool activate) {
  const std::string version = WhatsNew::currentVersion();
  const auto lines = WhatsNew::notes(version, m_notesFolder);
  if (!lines) {
    return;
  }
  if (!m_window) {
    auto window = std::make_unique<Window>([this] { close(); });
    QQmlComponent component(&m_engine);
    component.setData(QByteArrayLiteral("import Torvik.App\nWhatsNewSheet {}\n"), QUrl());
    auto* sheet = qobject_cast<QQuickItem*>(component.createWithInitialProperties({
        {QStringLiteral("appName"), QStringLiteral("torvik")},
        {QStringLiteral("version"), QString::fromStdString(version)},
        {QStringLiteral("lines"), linesForView(*lines)},
    }));
    if (!sheet) {
      return;
    }
    // The window deletes the sheet, as its QObject parent, and not the QML engine's garbage
    // collector; the item parent makes it drawn.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::CppOwnership);
    sheet->setParent(window.get());
    sheet->setParentItem(window->contentItem());
    connect(sheet, SIGNAL(closeRequested()), this, SLOT(close()));
    window->setTitle(QStringLiteral("What's New in torvik"));
    window->setFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FixedSize::hold(*window, QSize(480, 520));
    // The sheet fills the window, which a compositor may make larger (maximized, full screen).
    const auto fill = [sheet, view = window.get()] { sheet->setSize(view->size()); };
    connect(window.get(), &QWindow::widthChanged, sheet, fill);
    connect(window.get(), &QWindow::heightChanged, sheet, fill);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // Half of 480 by 520 is taken from the centre: in an area of 1920 by 1040 at the origin, the
      // centre (959, 519) puts the window at (719, 259).
      window->setPosition(area.center() - QPoint(240, 260));
    }
    m_window = std::move(window);
  }
  m_window->show();
  m_window->raise();
  if (activate) {
    m_window->requestActivate();
  }
}

void WhatsNewLauncher::close() {
  m_defaults->set(AppPreferences::Keys::kWhatsNewLastSeenVersion, WhatsNew::currentVersion());
  if (m_window) {
    m_window->hide();
    // The sheet inside this window may be the caller, so deletion waits for the event loop.
    // release() leaves m_window null at once, so a second close() only writes the version again.
    m_window.release()->deleteLater();
  }
}

} // namespace torvik

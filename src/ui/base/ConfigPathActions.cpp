/*
 * Carries out a view's actions on config paths through handlers given at construction, expanding
 * each path against the home first. Opening takes two steps: requestOpen stores a question, and
 * answerOpen settles it. The note and the copied mark each clear themselves by a single-shot
 * timer.
 */
#include "ui/base/ConfigPathActions.h"

#include "model/CardText.h"
#include "platform/Paths.h"
#include "ui/base/OpenConfirmation.h"
#include "ui/base/QtText.h"

#include <QFileInfo>

namespace torvik {

ConfigPathActions::ConfigPathActions(std::string home, Handlers handlers, QObject* parent)
    : QObject(parent), m_home(std::move(home)), m_handlers(std::move(handlers)) {
  m_noteTimer.setSingleShot(true);
  m_noteTimer.setInterval(kNoteDuration);
  QObject::connect(&m_noteTimer, &QTimer::timeout, this, [this] {
    m_note.clear();
    Q_EMIT noteChanged();
  });
  m_copiedTimer.setSingleShot(true);
  m_copiedTimer.setInterval(kCopiedDuration);
  QObject::connect(&m_copiedTimer, &QTimer::timeout, this, [this] {
    m_copiedPath.clear();
    Q_EMIT copiedPathChanged();
  });
}

std::string ConfigPathActions::fullPath(const QString& path) const {
  // Without a home there is nothing to expand a tilde to, so the path is passed on as written.
  const std::string core = QtText::core(path);
  return m_home.empty() ? core : Paths(m_home).expandTilde(core);
}

void ConfigPathActions::revealPath(const QString& path) {
  m_handlers.reveal(fullPath(path));
}

void ConfigPathActions::copyPath(const QString& path) {
  m_handlers.copy(fullPath(path));
  m_copiedPath = path;
  // Starting a running timer restarts it, so a second copy gets its full time.
  m_copiedTimer.start();
  Q_EMIT copiedPathChanged();
}

void ConfigPathActions::copyPaths(const QStringList& paths) {
  std::string joined;
  for (const QString& path : paths) {
    // The separator goes in only once there is text: two paths give one newline, and none at the
    // end.
    joined += (joined.empty() ? "" : "\n") + fullPath(path);
  }
  m_handlers.copy(joined);
}

void ConfigPathActions::requestOpen(const QString& path) {
  m_confirmOpen = OpenConfirmation::request(path);
  Q_EMIT confirmOpenChanged();
}

void ConfigPathActions::answerOpen(bool open) {
  // The path is taken out before the question is cleared, and the question is gone before the open
  // handler runs. Declining, or answering with no question pending, opens nothing.
  const QString path = m_confirmOpen.value(QStringLiteral("path")).toString();
  m_confirmOpen.clear();
  Q_EMIT confirmOpenChanged();
  if (open && !path.isEmpty()) {
    m_handlers.open(fullPath(path));
  }
}

QString ConfigPathActions::shortPath(const QString& path) const {
  return QtText::text(CardText::shortPath(QtText::core(path), m_home));
}

void ConfigPathActions::revealFailed(const std::string& path) {
  // Only the last part of the path is named in the note.
  m_note = QStringLiteral("Couldn't show ") + QFileInfo(QtText::text(path)).fileName() +
           QStringLiteral(" in a file manager.");
  Q_EMIT noteChanged();
  m_noteTimer.start();
}

void ConfigPathActions::dismissQuestion() {
  // Signals only if a question was pending.
  if (!m_confirmOpen.isEmpty()) {
    m_confirmOpen.clear();
    Q_EMIT confirmOpenChanged();
  }
}

} // namespace torvik

#include "ui/desktop/QtDesktop.h"

#include "ui/desktop/XdgOpen.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik {

namespace {

bool isDesktopEntry(const QString& path) {
  return QFileInfo(path).suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0;
}

std::string searchPath() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

} // namespace

void QtClipboard::setText(const std::string& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
  }
}

QtDesktopOpener::QtDesktopOpener(const QDBusConnection& bus, Launch launch, ShowFolder showFolder)
    : m_bus(bus),
      // xdg-open as Qt's own opener would run it, but started as a program opened for the user,
      // which torvik never ends with servers' leftovers; a file is handed over by its path.
      m_launch(launch ? std::move(launch) : Launch([this](const QUrl& url) {
        const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
        return XdgOpen::open(target, searchPath(), m_pending, {});
      })),
      m_showFolder(showFolder ? std::move(showFolder)
                              : ShowFolder([this](const QString& folder, Shown shown) {
                                  XdgOpen::open(folder, searchPath(), m_pending, std::move(shown));
                                })) {}

QUrl QtDesktopOpener::webAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) ||
      parsed.host().isEmpty()) {
    return {};
  }
  return parsed;
}

bool QtDesktopOpener::isOpenableFile(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    return false;
  }
  // The file a link leads to decides, so a link cannot dress up a launcher as a config.
  const QString target = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
  struct stat info {};
  if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return false;
  }
  if (isDesktopEntry(QString::fromStdString(path)) || isDesktopEntry(target)) {
    return false;
  }
  return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
}

bool QtDesktopOpener::tryOpenURL(const std::string& url) {
  const QUrl address = webAddress(url);
  return !address.isEmpty() && m_launch(address);
}

bool QtDesktopOpener::tryOpenFile(const std::string& path) {
  if (isOpenableFile(path)) {
    return m_launch(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).canonicalFilePath()));
  }
  if (path.empty() || path.front() != '/') {
    return false;
  }
  // A folder is never run: show where the file is (or was) instead.
  const QFileInfo folder(QFileInfo(QString::fromStdString(path)).absolutePath());
  return folder.isDir() && m_launch(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

bool QtDesktopOpener::tryRevealFile(const std::string& path, Shown shown) {
  const QFileInfo info(QString::fromStdString(path));
  if (path.empty() || path.front() != '/' || !info.exists()) {
    if (shown) {
      QMetaObject::invokeMethod(
          &m_pending, [shown = std::move(shown)] { shown(false); }, Qt::QueuedConnection);
    }
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
  // Without a file manager service: open the folder that holds it (a folder is never run).
  const QString folder = info.absolutePath();
  const auto told = [shown](bool showed) {
    if (shown) {
      shown(showed);
    }
  };
  if (!m_bus.isConnected()) {
    m_showFolder(folder, told);
    return true;
  }
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), &m_pending);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pending, [this, watcher, folder, told] {
    watcher->deleteLater();
    if (watcher->isError()) {
      m_showFolder(folder, told);
    } else {
      told(true);
    }
  });
  return true;
}

} // namespace torvik

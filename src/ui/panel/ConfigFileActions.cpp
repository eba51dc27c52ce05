/*
 * Decides what happens to a config path and carries it out through the replaceable functions in
 * Desktop. open() asks opening() whether the file itself may go to the desktop and otherwise opens
 * its folder; reveal() tries the file manager first and falls back to the folder. A Desktop
 * function left empty is skipped, so its action does nothing or moves on to the fallback.
 */
#include "ui/panel/ConfigFileActions.h"

#include "model/MenuText.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <sys/stat.h>

namespace torvik {

namespace {

// Links are not resolved here: for a linked config this is the folder that holds the link.
QUrl folderOf(const QString& path) {
  return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

bool isDesktopEntry(const QString& path) {
  return path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive);
}

} // namespace

ConfigFileActions::Desktop ConfigFileActions::systemDesktop() {
  Desktop desktop;
  // Qt hands the address to the desktop's opener as one argument; no shell sees it.
  desktop.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  desktop.showItem = [](const QUrl& url) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the calling thread for up to three seconds; an error or a timeout comes back as
    // another message type, so reveal() then opens the folder.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
  };
  desktop.copy = [](const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
  };
  return desktop;
}

ConfigFileActions::ConfigFileActions(Desktop desktop) : m_desktop(std::move(desktop)) {}

ConfigFileActions::Opening ConfigFileActions::opening(const QString& path) {
  const QFileInfo info(path);
  // The file a link leads to decides, so a link cannot dress up a launcher as a config.
  const QString target = info.canonicalFilePath();
  struct stat status {};
  // canonicalFilePath() is empty for a missing file or a dangling link, so both end at the folder,
  // as do directories and devices.
  if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &status) != 0 ||
      !S_ISREG(status.st_mode)) {
    return Opening::showFolder;
  }
  // One execute bit is enough: mode 0644 passes, 0744 does not. Both names are tested, so neither
  // a link nor its target may end in ".desktop".
  if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0 || isDesktopEntry(path) ||
      isDesktopEntry(target)) {
    return Opening::showFolder;
  }
  return Opening::openFile;
}

QString ConfigFileActions::confirmTitle(const QString& path) {
  return QStringLiteral("Open ") + QFileInfo(path).fileName() + QLatin1Char('?');
}

QString ConfigFileActions::details(const QString& path) {
  // The desktop picks the application; which one is not known before it opens.
  return QString::fromStdString(MenuText::openConfigDetails(path.toStdString(), std::nullopt));
}

void ConfigFileActions::reveal(const QString& path) const {
  if (m_desktop.showItem && m_desktop.showItem(QUrl::fromLocalFile(path))) {
    return;
  }
  if (m_desktop.open) {
    m_desktop.open(folderOf(path));
  }
}

void ConfigFileActions::copyText(const QString& text) const {
  if (m_desktop.copy) {
    m_desktop.copy(text);
  }
}

void ConfigFileActions::open(const QString& path) const {
  if (!m_desktop.open) {
    return;
  }
  if (opening(path) == Opening::openFile) {
    // opening() judges the link's target, so the resolved path is handed over, not the link.
    m_desktop.open(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
  } else {
    m_desktop.open(folderOf(path));
  }
}

} // namespace torvik

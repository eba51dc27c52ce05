#pragma once

#include "panel/PanelDesktop.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

namespace torvik {

/// The clipboard of the desktop.
class QtClipboard final : public Clipboard {
public:
  /// Replaces the clipboard's content with plain text (the caller has masked secrets).
  void setText(const std::string& text) override;
};

/// Opens web addresses and files the way the desktop does, never through a shell, and only what
/// the caller means: web addresses only with http or https, files only when they are regular
/// files that are not programs (anything else shows its folder). The one opener of the
/// application: every window opens and reveals files through it.
class QtDesktopOpener final : public DesktopOpener {
public:
  /// Hands a URL to the desktop; replaced in tests.
  using Launch = std::function<bool(const QUrl&)>;
  /// Shows a folder where no file manager service shows the file (xdg-open by default) and tells
  /// whether it could; replaced in tests.
  using ShowFolder = std::function<void(const QString& folder, Shown shown)>;

  explicit QtDesktopOpener(const QDBusConnection& bus, Launch launch = {}, ShowFolder showFolder = {});

  void openURL(const std::string& url) override { tryOpenURL(url); }
  void openFile(const std::string& path) override { tryOpenFile(path); }
  void revealFile(const std::string& path) override { tryRevealFile(path); }
  void revealFileThen(const std::string& path, Shown shown) override {
    tryRevealFile(path, std::move(shown));
  }

  /// Opens a web address in the browser; false for anything but an absolute http or https URL.
  bool tryOpenURL(const std::string& url);
  /// Opens a file in its default application when it is a regular file the user cannot run (a
  /// program or desktop entry would be started, not opened); anything else shows the folder that
  /// holds it. False when the path is not absolute or no folder holds it.
  bool tryOpenFile(const std::string& path);
  /// Shows the file in the file manager (selected where the file manager can), else opens its
  /// folder; false when the path names nothing. Never waits for the file manager: its answer
  /// arrives later on the main loop, and a refusal then opens the folder. `shown` is told later
  /// whether anything showed it (false also for a path that names nothing).
  bool tryRevealFile(const std::string& path, Shown shown = {});

  /// The URL when it is a web address the browser may open; empty otherwise.
  static QUrl webAddress(const std::string& url);
  /// Whether `openFile` opens the path itself: an absolute path to a regular file without an
  /// execute bit, where neither the path nor the file a link leads to is a desktop entry.
  static bool isOpenableFile(const std::string& path);

private:
  QDBusConnection m_bus;
  Launch m_launch;
  ShowFolder m_showFolder;
  /// Holds the pending file-manager calls; their answers are dropped with the opener.
  QObject m_pending;
};

} // namespace torvik

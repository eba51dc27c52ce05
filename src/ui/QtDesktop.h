#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>
#include <functional>
#include <string>

namespace torvik {

/// The clipboard of the desktop.
class QtClipboard {
public:
  virtual ~QtClipboard() = default;
  /// Replaces the clipboard's content with plain text (the caller has masked secrets).
  virtual void setText(const std::string& text);
};

/// Opens web addresses and files the way the desktop does, never through a shell, and only what
/// the caller means: web addresses only with http or https, files only when they are regular
/// files that are not programs.
class QtDesktopOpener {
public:
  /// Hands a URL to the desktop; replaced in tests.
  using Launch = std::function<bool(const QUrl&)>;

  explicit QtDesktopOpener(const QDBusConnection& bus, Launch launch = {});
  virtual ~QtDesktopOpener() = default;

  /// Opens a web address in the browser; false for anything but an absolute http or https URL.
  virtual bool openURL(const std::string& url);
  /// Opens a file in its default application; false unless it is a regular file the user cannot
  /// run (a program or desktop entry would be started, not opened).
  virtual bool openFile(const std::string& path);
  /// Shows the file in the file manager (selected where the file manager can), else opens its
  /// folder; false when the path names nothing.
  virtual bool revealFile(const std::string& path);

  /// The URL when it is a web address the browser may open; empty otherwise.
  static QUrl webAddress(const std::string& url);
  /// Whether the path is one `openFile` opens.
  static bool isOpenableFile(const std::string& path);

private:
  QDBusConnection m_bus;
  Launch m_launch;
};

} // namespace torvik

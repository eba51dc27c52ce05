#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace torvik {

/// Revealing, copying and opening an agent's config file.
///
/// A config path comes from files other programs write, so opening never goes through a shell
/// and opens only a regular file that is neither executable nor a desktop entry (which the
/// desktop would run); anything else shows its folder instead. The file is opened after the
/// user confirmed the warning of `details`.
class ConfigFileActions {
public:
  /// The item titles of a config path's menu.
  static inline const QString kShowTitle = QStringLiteral("Show in File Manager");
  static inline const QString kCopyTitle = QStringLiteral("Copy Path");

  /// What opening a path does.
  enum class Opening { openFile, showFolder };

  /// The desktop's services; the defaults use Qt and the file manager's D-Bus service.
  struct Desktop {
    /// Opens a file or folder URL in its default application.
    std::function<bool(const QUrl&)> open;
    /// Asks the file manager to show the file selected; false when no file manager answered.
    std::function<bool(const QUrl&)> showItem;
    /// Puts plain text on the clipboard, replacing what it held.
    std::function<void(const QString&)> copy;
  };

  /// The desktop's real services.
  static Desktop systemDesktop();

  explicit ConfigFileActions(Desktop desktop = systemDesktop());

  /// Whether `path` may be opened itself, or only its folder shown.
  static Opening opening(const QString& path);
  /// The confirmation's title: "Open <file name>?".
  static QString confirmTitle(const QString& path);
  /// The confirmation's text: the full path, which application opens it, and the warning.
  static QString details(const QString& path);

  /// Shows the file in the file manager, or opens its folder when no file manager answers.
  void reveal(const QString& path) const;
  /// Puts the text on the clipboard (a full path, a report).
  void copyText(const QString& text) const;
  /// Opens the file (after the user confirmed), or shows its folder when it may not be opened.
  void open(const QString& path) const;

private:
  Desktop m_desktop;
};

} // namespace torvik

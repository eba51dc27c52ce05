#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <string>

namespace torvik {

/// What a window offers on a config file's path (`ConfigPathRow`, `ConfigPathMenu`): show it in
/// the file manager, copy it (or several, one per line), open it only after the user answered the
/// warning (`confirmOpen`, which `ConfirmOpenDialog` draws), and its short form under the home
/// folder. A path written from the home folder ("~/…", as agents' files and the demo write them)
/// reaches the clipboard, the file manager and the editor in full: none of them reads "~". Each window's
/// bridge owns one and says how its paths are shown, copied and opened, and tells it when nothing could show
/// a file: `note` then says so for a few seconds. A path just copied is `copiedPath` for a moment, so
/// that whichever row of the window it was copied from says "Copied", however it was copied.
class ConfigPathActions final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by a window's bridge")
  Q_PROPERTY(QVariantMap confirmOpen READ confirmOpen NOTIFY confirmOpenChanged)
  Q_PROPERTY(QString note READ note NOTIFY noteChanged)
  Q_PROPERTY(QString copiedPath READ copiedPath NOTIFY copiedPathChanged)

public:
  struct Handlers {
    std::function<void(const std::string& path)> reveal;
    std::function<void(const std::string& text)> copy;
    std::function<void(const std::string& path)> open;
  };

  /// `home` shortens paths to "~".
  ConfigPathActions(std::string home, Handlers handlers, QObject* parent = nullptr);

  /// The path waiting for the user's answer, with the warning's title and details; empty when
  /// nothing is asked.
  QVariantMap confirmOpen() const { return m_confirmOpen; }

  Q_INVOKABLE void revealPath(const QString& path);
  Q_INVOKABLE void copyPath(const QString& path);
  Q_INVOKABLE void copyPaths(const QStringList& paths);
  /// Asks the user first: sets `confirmOpen` to the path, title and warning.
  Q_INVOKABLE void requestOpen(const QString& path);
  /// The user's answer to `confirmOpen`; only `open` true opens the file.
  Q_INVOKABLE void answerOpen(bool open);
  /// The short form of a path under the home folder.
  Q_INVOKABLE QString shortPath(const QString& path) const;

  /// The window went off screen: a question about opening a file is dropped with it.
  void dismissQuestion();

  /// What the window says for a moment after nothing could show a file; empty otherwise.
  QString note() const { return m_note; }
  /// Nothing could show the file at `path` in a file manager: `note` says so for `noteDuration`.
  void revealFailed(const std::string& path);
  /// How long a note stays.
  void setNoteDuration(std::chrono::milliseconds duration) { m_noteTimer.setInterval(duration); }
  static constexpr std::chrono::milliseconds kNoteDuration{5000};

  /// The path `copyPath` copied, as it was handed in, for `kCopiedDuration` after the copy; empty
  /// otherwise.
  QString copiedPath() const { return m_copiedPath; }
  void setCopiedDuration(std::chrono::milliseconds duration) { m_copiedTimer.setInterval(duration); }
  static constexpr std::chrono::milliseconds kCopiedDuration{1600};

Q_SIGNALS:
  void confirmOpenChanged();
  void noteChanged();
  void copiedPathChanged();

private:
  /// The path as the desktop takes it: "~" and "~/…" under the home folder.
  std::string fullPath(const QString& path) const;
  std::string m_home;
  Handlers m_handlers;
  QVariantMap m_confirmOpen;
  QString m_note;
  QTimer m_noteTimer;
  QString m_copiedPath;
  QTimer m_copiedTimer;
};

} // namespace torvik

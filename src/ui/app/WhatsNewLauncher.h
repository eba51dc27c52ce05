#pragma once

#include "platform/UserDefaults.h"
#include "ui/app/WhatsNew.h"

#include <QObject>
#include <QString>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace torvik {

/// The one "What's New in torvik" window: opened after start-up when the running version's notes
/// were not seen yet, or from the app menu; closing it records the version as seen.
class WhatsNewLauncher final : public QObject {
  Q_OBJECT

public:
  /// `notesFolder` holds the `<version>.md` files (the application's resources by default).
  WhatsNewLauncher(QQmlEngine& engine,
                   std::shared_ptr<UserDefaults> defaults,
                   QString notesFolder = QString::fromUtf8(WhatsNew::kNotesFolder.data(),
                                                           WhatsNew::kNotesFolder.size()),
                   QObject* parent = nullptr);
  ~WhatsNewLauncher() override;

  /// Opens the window 2 seconds from now, without taking the focus.
  void showIfUpdated();
  /// Shows the window, or brings it forward when it is shown; nothing without notes for the
  /// running version. With `activate` the window also takes the keyboard focus.
  void open(bool activate);
  /// The release notes of the running version exist.
  bool hasNotes() const;

  /// The window while it is shown; null otherwise.
  QQuickWindow* window() const;

  static constexpr int kDelayMs = 2000;

public Q_SLOTS:
  /// Records the running version as seen and takes the window away.
  void close();

private:
  class Window;

  QQmlEngine& m_engine;
  std::shared_ptr<UserDefaults> m_defaults;
  QString m_notesFolder;
  std::unique_ptr<Window> m_window;
};

} // namespace torvik

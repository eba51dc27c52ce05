#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

/// Opening a folder, a file or a web address with the desktop's own `xdg-open`, run the way the
/// program it starts expects to be started, never through a shell: found on the search path, as
/// a program opened for the user (`OwnLaunches`: in a session of its own, outliving torvik, never
/// ended with servers' leftovers), its output kept out of torvik's log unless it failed.
namespace torvik::XdgOpen {

/// Told once whether the folder was shown.
using Told = std::function<void(bool shown)>;

/// How long xdg-open may run before it counts as showing the folder: it runs the file manager
/// itself where no desktop service hands the folder on.
inline constexpr std::chrono::milliseconds kShownAfter{10'000};

/// Opens `target` with the xdg-open on `searchPath` (a PATH value); true when xdg-open was
/// started. Tells false at once, on the loop, when there is none; else when it ends: true for a
/// zero exit status, false otherwise, and then its output goes to standard error, which is
/// torvik's log. It counts as shown once it has run for `shownAfter`. The run belongs to `owner`:
/// gone with it, xdg-open goes on alone and is reaped when it ends, and nothing is told.
bool open(const QString& target,
          const std::string& searchPath,
          QObject& owner,
          Told told,
          std::chrono::milliseconds shownAfter = kShownAfter);

} // namespace torvik::XdgOpen

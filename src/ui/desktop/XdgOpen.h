#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

/// Opening a folder with the desktop's own `xdg-open`, run the way the file manager expects to
/// be started, never through a shell: found on the search path, in a session of its own (it may
/// become the file manager, which outlives torvik), its output kept out of torvik's log unless it
/// failed.
namespace torvik::XdgOpen {

/// Told once whether the folder was shown.
using Told = std::function<void(bool shown)>;

/// How long xdg-open may run before it counts as showing the folder: it runs the file manager
/// itself where no desktop service hands the folder on.
inline constexpr std::chrono::milliseconds kShownAfter{10'000};

/// Opens `folder` with the xdg-open on `searchPath` (a PATH value). Tells false at once, on the
/// loop, when there is none; else when it ends: true for a zero exit status, false otherwise, and
/// then its output goes to standard error, which is torvik's log. It counts as shown once it has
/// run for `shownAfter`. The run belongs to `owner`: gone with it, xdg-open goes on alone and is
/// reaped when it ends, and nothing is told.
void open(const QString& folder,
          const std::string& searchPath,
          QObject& owner,
          Told told,
          std::chrono::milliseconds shownAfter = kShownAfter);

} // namespace torvik::XdgOpen

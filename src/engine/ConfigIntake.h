#pragma once

#include "model/ServerConfig.h"
#include "model/ServerSnapshot.h"
#include "platform/Date.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

/// The pure steps that turn a discovery result into the engine's snapshots and decide which
/// scanned files are allowed to start servers.
namespace torvik::ConfigIntake {

/// A file modified more recently than this may be half written.
inline constexpr std::chrono::seconds kMidWriteWindow{10};

/// The wait for the end of a hold is at least this long, and looks again after at most the other.
inline constexpr std::chrono::milliseconds kShortestHoldWait{100};
inline constexpr std::chrono::milliseconds kLongestHoldWait{60'000};

/// A path's modification date, or nothing when its attributes cannot be read.
using ModifiedDate = std::function<std::optional<Date>(const std::string& path)>;

/// The file system's modification date of the path (the file a link leads to).
std::optional<Date> fileModified(const std::string& path);

/// The previous entries to keep because their file, which yielded no entry at all this time, was
/// modified less than 10 s before `now` (or in the future): a half-written file must not drop
/// its servers for one pass. Entries of a file that was read and still declares others, of a
/// file that is gone, or whose ids were found again are not kept. Order is kept.
std::vector<ServerConfig> midWriteSurvivors(const std::vector<ServerConfig>& previous,
                                            const std::vector<ServerConfig>& found,
                                            Date now,
                                            const ModifiedDate& modified);

/// When the files that `survivors` were kept for stop counting as being written: the earliest of
/// their modification dates plus 10 s; `now` for a file whose date cannot be read any more.
/// Nothing when nothing was kept. The intake at that time lets their entries go.
std::optional<Date>
holdEnd(const std::vector<ServerConfig>& survivors, Date now, const ModifiedDate& modified);

/// The allowed paths whose approval still holds: no fingerprint recorded at all or for the path,
/// or the recorded one equals the current one.
std::set<std::string> stillAllowed(const std::set<std::string>& paths,
                                   const std::map<std::string, std::string>& prints,
                                   const std::map<std::string, std::string>& now);

/// The saved fingerprints with each legacy value that still describes its file replaced by the
/// file's current fingerprint; every other value is left as it is.
std::map<std::string, std::string> upgradedFingerprints(const std::map<std::string, std::string>& saved,
                                                        const std::map<std::string, std::string>& legacyNow,
                                                        const std::map<std::string, std::string>& now);

/// The new snapshot list, in the order of `configs` (the first config of an id wins). An entry
/// keeps its previous snapshot while its launch setup, turned-off flag and held state stay the
/// same; a turned-off entry is `off` with the previous tools and last check; anything else starts again as
/// `unknown`, or `paused` when held or paused by name. Without an allowed set nothing is held.
std::vector<ServerSnapshot> merged(const std::vector<ServerConfig>& configs,
                                   const std::vector<ServerSnapshot>& previous,
                                   const std::set<std::string>& pausedNames,
                                   const std::optional<std::set<std::string>>& allowedScanFiles);

/// The config files to watch: every agent's registered file, then the known scanned files that
/// are allowed, in the order of `knownScanFiles`.
std::vector<std::string> watchList(const std::vector<std::string>& agentFiles,
                                   const std::vector<std::string>& knownScanFiles,
                                   const std::set<std::string>& allowedScanFiles);

} // namespace torvik::ConfigIntake

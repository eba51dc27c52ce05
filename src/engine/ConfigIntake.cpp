/*
 * Reconciles a fresh discovery with what was known before: which entries outlive a file caught
 * mid-write, which file approvals still hold, and which snapshots carry over. midWriteSurvivors
 * and holdEnd share one time window, the first keeping entries and the second telling when to look
 * again. stillAllowed yields a set of paths of the kind that merged and watchList take, so a path
 * missing from it holds its scanned entries and stays off the watch list. Apart from fileModified,
 * the functions work only on their arguments, with the clock and file dates passed in.
 */
#include "engine/ConfigIntake.h"

#include "engine/ScanFingerprints.h"
#include "model/NormalizedName.h"
#include "model/ProbeSpec.h"

#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace torvik::ConfigIntake {

std::optional<Date> fileModified(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  const auto since =
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return Date(std::chrono::duration_cast<Date::duration>(since));
}

std::vector<ServerConfig> midWriteSurvivors(const std::vector<ServerConfig>& previous,
                                            const std::vector<ServerConfig>& found,
                                            Date now,
                                            const ModifiedDate& modified) {
  std::unordered_set<std::string> foundPaths;
  std::unordered_set<std::string> foundIDs;
  for (const auto& config : found) {
    foundPaths.insert(config.source.path);
    foundIDs.insert(config.id);
  }
  std::unordered_map<std::string, bool> beingWritten; // decided once per path
  std::vector<ServerConfig> survivors;
  for (const auto& config : previous) {
    const std::string& path = config.source.path;
    // A path that yielded any entry was readable, so what it no longer declares is really gone. An
    // id found again, even under another path, would otherwise appear twice.
    if (path.empty() || foundPaths.contains(path) || foundIDs.contains(config.id)) {
      continue;
    }
    auto decided = beingWritten.find(path);
    if (decided == beingWritten.end()) {
      const std::optional<Date> date = modified ? modified(path) : std::nullopt;
      // A file changed 4 s ago is held and one changed exactly 10 s ago is not. A date in the
      // future gives a negative age, which also counts as being written. Without a date nothing is
      // held.
      decided = beingWritten.emplace(path, date && now - *date < kMidWriteWindow).first;
    }
    if (decided->second) {
      survivors.push_back(config);
    }
  }
  return survivors;
}

std::optional<Date>
holdEnd(const std::vector<ServerConfig>& survivors, Date now, const ModifiedDate& modified) {
  std::optional<Date> end;
  std::unordered_set<std::string> seen;
  for (const auto& config : survivors) {
    if (!seen.insert(config.source.path).second) {
      continue;
    }
    const std::optional<Date> date = modified ? modified(config.source.path) : std::nullopt;
    // A file changed at 12:00:03 is released at 12:00:13. An unreadable date gives now, so the
    // hold ends without a wait.
    const Date fileEnd = date ? *date + kMidWriteWindow : now;
    // The earliest end wins, so one file's entries are not kept longer because another file was
    // written later.
    if (!end || fileEnd < *end) {
      end = fileEnd;
    }
  }
  return end;
}

std::set<std::string> stillAllowed(const std::set<std::string>& paths,
                                   const std::map<std::string, std::string>& prints,
                                   const std::map<std::string, std::string>& now) {
  std::set<std::string> kept;
  for (const auto& path : paths) {
    const auto recorded = prints.find(path);
    // A path approved without a recorded fingerprint has nothing to compare with, so its approval
    // stands.
    if (prints.empty() || recorded == prints.end()) {
      kept.insert(path);
      continue;
    }
    const auto present = now.find(path);
    // Once a fingerprint is recorded, a path with no current one loses its approval, just like a
    // changed file.
    if (present != now.end() && present->second == recorded->second) {
      kept.insert(path);
    }
  }
  return kept;
}

std::map<std::string, std::string> upgradedFingerprints(const std::map<std::string, std::string>& saved,
                                                        const std::map<std::string, std::string>& legacyNow,
                                                        const std::map<std::string, std::string>& now) {
  std::map<std::string, std::string> upgraded = saved;
  for (auto& [path, value] : upgraded) {
    const auto legacy = legacyNow.find(path);
    const auto present = now.find(path);
    // The saved value must equal the legacy fingerprint of the file as it is now. If the file
    // changed since, the old value stays, so a later comparison still sees the difference instead
    // of approving the new content.
    if (legacy != legacyNow.end() && legacy->second == value && present != now.end()) {
      value = present->second;
    }
  }
  return upgraded;
}

namespace {

ServerSnapshot
freshSnapshot(const ServerConfig& config, bool awaiting, const std::set<std::string>& pausedNames) {
  ServerSnapshot snapshot;
  snapshot.config = config;
  // Held and paused by name give the same state; awaitingFileOK tells them apart.
  const bool paused = awaiting || pausedNames.contains(normalizedName(config.name));
  snapshot.state = paused ? HealthState::paused : HealthState::unknown;
  snapshot.awaitingFileOK = awaiting;
  return snapshot;
}

} // namespace

std::vector<ServerSnapshot> merged(const std::vector<ServerConfig>& configs,
                                   const std::vector<ServerSnapshot>& previous,
                                   const std::set<std::string>& pausedNames,
                                   const std::optional<std::set<std::string>>& allowedScanFiles) {
  // The pointers lead into the caller's list, which must stay unchanged until the result is built.
  std::unordered_map<std::string, const ServerSnapshot*> previousByID;
  for (const auto& snapshot : previous) {
    previousByID.emplace(snapshot.config.id, &snapshot); // the first of an id wins
  }
  std::unordered_set<std::string> taken;
  std::vector<ServerSnapshot> result;
  result.reserve(configs.size());
  for (const auto& config : configs) {
    if (!taken.insert(config.id).second) {
      continue;
    }
    // Only approvable entries can be held, and with no allowed set none are; an empty set holds
    // every approvable one.
    const bool awaiting = allowedScanFiles && ScanFingerprints::isApprovableEntry(config) &&
                          !allowedScanFiles->contains(config.source.path);
    const auto found = previousByID.find(config.id);
    const ServerSnapshot* before = found == previousByID.end() ? nullptr : found->second;
    // Turned off comes before every other case, so a held or paused entry still shows as off.
    // Starting from an empty snapshot drops the old failure streak and reason.
    if (config.turnedOff) {
      ServerSnapshot off;
      off.config = config;
      off.state = HealthState::off;
      // What it had and when it was last checked stay known while it is off.
      if (before != nullptr) {
        off.tools = before->tools;
        off.lastChecked = before->lastChecked;
      }
      off.awaitingFileOK = awaiting;
      result.push_back(std::move(off));
    } else if (before != nullptr && !before->config.turnedOff &&
               ProbeSpec::of(before->config) == ProbeSpec::of(config) && before->awaitingFileOK == awaiting) {
      ServerSnapshot carried = *before;
      // The setups compare equal, but other parts of the config may have changed, so the new one
      // replaces the old. State, streak and tools carry over, and pausedNames is not consulted
      // here.
      carried.config = config;
      result.push_back(std::move(carried));
    } else {
      // Reached by new entries, by those whose launch setup or held state changed, and by those
      // just turned back on, whose previous state was off.
      result.push_back(freshSnapshot(config, awaiting, pausedNames));
    }
  }
  return result;
}

std::vector<std::string> watchList(const std::vector<std::string>& agentFiles,
                                   const std::vector<std::string>& knownScanFiles,
                                   const std::set<std::string>& allowedScanFiles) {
  std::vector<std::string> list = agentFiles;
  // Scanned files that still await approval are left out.
  for (const auto& path : knownScanFiles) {
    if (allowedScanFiles.contains(path)) {
      list.push_back(path);
    }
  }
  return list;
}

} // namespace torvik::ConfigIntake

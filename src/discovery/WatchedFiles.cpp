#include "discovery/WatchedFiles.h"

#include "discovery/ConfigWatcher.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace torvik {

namespace {

// Rounds of arming and re-reading before a comparison takes what it has.
constexpr int kArmRounds = 3;

bool isFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct NearestFolder {
  std::string folder;
  std::string entry; ///< the name inside the folder that leads to the path
};

// Walks up from the folder that contains the path to the first folder that exists.
std::optional<NearestFolder> nearestExistingFolder(const std::string& path) {
  std::filesystem::path child(path);
  std::filesystem::path folder = child.parent_path();
  while (!folder.empty()) {
    if (isFolder(folder)) {
      return NearestFolder{folder.string(), child.filename().string()};
    }
    if (folder == folder.root_path()) {
      break;
    }
    child = folder;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

} // namespace

WatchedFiles::WatchedFiles(std::unique_ptr<FileEventSource> events) : m_events(std::move(events)) {}

WatchedFiles::~WatchedFiles() {
  for (const auto& [watch, users] : m_watchUsers) {
    m_events->remove(watch);
  }
}

void WatchedFiles::watch(std::vector<std::string> paths) {
  const std::lock_guard lock(m_mutex);
  if (paths == m_paths) {
    return;
  }
  const FileStamps previous = std::move(m_stamps);
  m_paths = std::move(paths);
  const FileStamps fresh = armStably();
  m_stamps.clear();
  for (const auto& [path, stamp] : fresh) {
    const auto before = previous.find(path);
    m_stamps.emplace(path, before != previous.end() ? before->second : stamp);
  }
}

bool WatchedFiles::takeEvents() {
  const std::vector<FileEvent> events = m_events->read();
  const std::lock_guard lock(m_mutex);
  bool relevant = false;
  for (const FileEvent& event : events) {
    if (event.overflow) {
      relevant = true; // events were lost: compare everything
      continue;
    }
    const auto users = m_watchUsers.find(event.watch);
    if (users == m_watchUsers.end()) {
      continue;
    }
    if (event.gone) {
      // The watched item is gone or elsewhere; the comparison arms what is there now.
      const std::set<TargetKey> keys = users->second;
      for (const TargetKey& key : keys) {
        release(key);
      }
      relevant = true;
      continue;
    }
    for (const TargetKey& key : users->second) {
      // A folder's other entries (a home folder has many) do not concern us.
      if (key.first == Kind::file || m_targets.at(key).names.contains(event.name)) {
        relevant = true;
      }
    }
  }
  return relevant;
}

bool WatchedFiles::compare() {
  const std::lock_guard lock(m_mutex);
  const FileStamps previous = std::move(m_stamps);
  m_stamps = armStably();
  // Events that changed nothing measurable (permissions only) are not a change.
  return !ConfigWatcher::changed(previous, m_stamps).empty();
}

FileStamps WatchedFiles::armStably() {
  // A file created between reading the stamps and arming would otherwise go unwatched and
  // unnoticed, so read again after arming until the two agree.
  FileStamps fresh = takeStamps(m_paths);
  for (int round = 0; round < kArmRounds; ++round) {
    arm(fresh);
    FileStamps again = takeStamps(m_paths);
    if (again == fresh) {
      return fresh;
    }
    fresh = std::move(again);
  }
  arm(fresh);
  return fresh;
}

void WatchedFiles::arm(const FileStamps& stamps) {
  std::map<TargetKey, std::set<std::string>> wanted;
  for (const std::string& path : m_paths) {
    if (const auto nearest = nearestExistingFolder(path)) {
      wanted[{Kind::folder, nearest->folder}].insert(nearest->entry);
    }
    if (const auto found = stamps.find(path); found != stamps.end() && found->second) {
      wanted[{Kind::file, path}];
    }
  }

  // Drop targets no longer wanted, and those whose path now names another file or folder: a
  // watch follows the inode it was placed on, not the name.
  std::vector<TargetKey> stale;
  for (const auto& [key, target] : m_targets) {
    const auto identity = FileStamp::of(key.second);
    if (!wanted.contains(key) || !identity || identity->device != target.device ||
        identity->inode != target.inode) {
      stale.push_back(key);
    }
  }
  for (const TargetKey& key : stale) {
    release(key);
  }

  for (auto& [key, names] : wanted) {
    if (const auto existing = m_targets.find(key); existing != m_targets.end()) {
      existing->second.names = std::move(names);
      continue;
    }
    // Identity first: were the path replaced before the watch is placed, the next pass sees
    // the mismatch and places it again.
    const auto identity = FileStamp::of(key.second);
    if (!identity) {
      continue;
    }
    const int watch = m_events->add(key.second, key.first);
    if (watch < 0) {
      continue; // not watched until a later pass succeeds
    }
    m_targets.emplace(key, Target{watch, identity->device, identity->inode, std::move(names)});
    m_watchUsers[watch].insert(key);
  }
}

void WatchedFiles::release(const TargetKey& key) {
  const auto found = m_targets.find(key);
  if (found == m_targets.end()) {
    return;
  }
  const int watch = found->second.watch;
  m_targets.erase(found);
  const auto users = m_watchUsers.find(watch);
  if (users == m_watchUsers.end()) {
    return;
  }
  users->second.erase(key);
  // Paths that name the same inode share one kernel watch.
  if (users->second.empty()) {
    m_watchUsers.erase(users);
    m_events->remove(watch);
  }
}

} // namespace torvik

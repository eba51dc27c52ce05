#include "discovery/ConfigWatcher.h"

#include "platform/InotifyEventSource.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik {

namespace {

// Without a wake-up descriptor the thread polls for new requests this often.
constexpr int kFallbackPollMs = 50;
// Rounds of arming and re-reading before a settled pass takes what it has.
constexpr int kArmRounds = 3;

struct Identity {
  uint64_t device = 0;
  uint64_t inode = 0;
};

std::optional<Identity> identityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return Identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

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

ConfigWatcher::ConfigWatcher(std::chrono::milliseconds settle,
                             std::chrono::milliseconds minimumGap,
                             std::function<void()> onChange,
                             std::unique_ptr<FileEventSource> events)
    : m_settle(settle), m_minimumGap(minimumGap), m_onChange(std::move(onChange)),
      m_events(events ? std::move(events) : std::make_unique<InotifyEventSource>()),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_thread([this] { run(); }) {}

ConfigWatcher::~ConfigWatcher() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
  }
  m_thread.join();
  for (const auto& [watch, users] : m_watchUsers) {
    m_events->remove(watch);
  }
  if (m_wakeFd >= 0) {
    ::close(m_wakeFd);
  }
}

void ConfigWatcher::watch(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  {
    const std::lock_guard lock(m_mutex);
    m_request = std::move(paths); // only the latest list matters
    ++m_requestCount;
  }
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
  }
}

void ConfigWatcher::waitUntilWatching() {
  std::unique_lock lock(m_mutex);
  const uint64_t wanted = m_requestCount;
  m_applied.wait(lock, [&] { return m_appliedCount >= wanted || m_stopping; });
}

std::set<std::string> ConfigWatcher::changed(const SignatureTable& from, const SignatureTable& to) {
  std::set<std::string> paths;
  for (const auto& [path, signature] : to) {
    const auto before = from.find(path);
    const std::optional<Signature> old = before == from.end() ? std::nullopt : before->second;
    if (old != signature) {
      paths.insert(path);
    }
  }
  return paths;
}

void ConfigWatcher::run() {
  setCurrentThreadName("torvik.watcher");
  while (true) {
    int timeoutMs = -1;
    if (const auto deadline = nextDeadline(Clock::now())) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      timeoutMs = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
    }
    if (m_wakeFd < 0) {
      timeoutMs = timeoutMs < 0 ? kFallbackPollMs : std::min(timeoutMs, kFallbackPollMs);
    }
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_events->descriptor(), POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
      // Nothing sensible to wait on: keep serving requests and timers on a slow tick.
      ::usleep(kFallbackPollMs * 1000);
    }

    if (m_wakeFd >= 0 && (fds[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t ignored = ::read(m_wakeFd, &count, sizeof count);
    }
    std::optional<std::vector<std::string>> request;
    uint64_t requestCount = 0;
    {
      const std::lock_guard lock(m_mutex);
      if (m_stopping) {
        return;
      }
      request = std::move(m_request);
      m_request.reset();
      requestCount = m_requestCount;
    }
    if (request) {
      apply(std::move(*request));
    }
    if (requestCount != m_appliedCount) {
      {
        const std::lock_guard lock(m_mutex);
        m_appliedCount = requestCount;
      }
      m_applied.notify_all();
    }

    if ((fds[1].revents & POLLIN) != 0) {
      somethingMoved(m_events->read());
    }
    if (m_settleDeadline && Clock::now() >= *m_settleDeadline) {
      settled();
    }
    if (!m_settleDeadline && m_dirty && (!m_lastFired || Clock::now() - *m_lastFired >= m_minimumGap)) {
      fire();
    }
  }
}

std::optional<ConfigWatcher::Clock::time_point> ConfigWatcher::nextDeadline(Clock::time_point now) const {
  if (m_settleDeadline) {
    return m_settleDeadline;
  }
  if (m_dirty) {
    return m_lastFired ? *m_lastFired + m_minimumGap : now;
  }
  return std::nullopt;
}

void ConfigWatcher::apply(std::vector<std::string> paths) {
  if (paths == m_paths) {
    return;
  }
  const SignatureTable previous = std::move(m_signatures);
  m_paths = std::move(paths);
  const SignatureTable fresh = armStably();
  // Paths that stay keep what was last seen of them, so a change that is still settling is
  // reported; only the new paths start from what they are now.
  m_signatures.clear();
  for (const auto& [path, signature] : fresh) {
    const auto before = previous.find(path);
    m_signatures.emplace(path, before != previous.end() ? before->second : signature);
  }
}

SignatureTable ConfigWatcher::armStably() {
  // A file created between reading the signatures and arming would otherwise go unwatched and
  // unnoticed, so read again after arming until the two agree.
  SignatureTable fresh = takeSignatures(m_paths);
  for (int round = 0; round < kArmRounds; ++round) {
    arm(fresh);
    SignatureTable again = takeSignatures(m_paths);
    if (again == fresh) {
      return fresh;
    }
    fresh = std::move(again);
  }
  arm(fresh);
  return fresh;
}

void ConfigWatcher::arm(const SignatureTable& signatures) {
  std::map<TargetKey, std::set<std::string>> wanted;
  for (const std::string& path : m_paths) {
    if (const auto nearest = nearestExistingFolder(path)) {
      wanted[{Kind::folder, nearest->folder}].insert(nearest->entry);
    }
    if (const auto found = signatures.find(path); found != signatures.end() && found->second) {
      wanted[{Kind::file, path}];
    }
  }

  // Drop targets no longer wanted, and those whose path now names another file or folder: a
  // watch follows the inode it was placed on, not the name.
  std::vector<TargetKey> stale;
  for (const auto& [key, target] : m_targets) {
    const auto identity = identityOf(key.second);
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
    const auto identity = identityOf(key.second);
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

void ConfigWatcher::release(const TargetKey& key) {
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

void ConfigWatcher::somethingMoved(const std::vector<FileEvent>& events) {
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
      // The watched item is gone or elsewhere; the settled pass arms what is there now.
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
  if (relevant) {
    m_settleDeadline = Clock::now() + m_settle;
  }
}

void ConfigWatcher::settled() {
  m_settleDeadline.reset();
  const SignatureTable previous = std::move(m_signatures);
  m_signatures = armStably();
  // Events that changed nothing measurable (permissions only) are not reported. A change found
  // here stays due until it is reported, even when later events arrive while it waits for the
  // minimum gap.
  if (!changed(previous, m_signatures).empty()) {
    m_dirty = true;
  }
}

void ConfigWatcher::fire() {
  m_dirty = false;
  m_lastFired = Clock::now();
  if (m_onChange) {
    m_onChange();
  }
}

} // namespace torvik

#pragma once

#include "exchange/FolderWatch.h"
#include "platform/Date.h"
#include "platform/FileEventSource.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "platform/Signal.h"
#include "status/AgentAsk.h"
#include "status/AskBox.h"
#include "status/AskRecord.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik {

/// The application's side of the ask mailbox. It owns the asks folder, watches it (and reads it
/// again every 300 s), keeps the asks that wait for the user, removes request files that are
/// invalid, expired or answered, keeps a history of finished asks in its own file, decides
/// which asks are new and must be announced, and publishes every ask with its outcome for the
/// status file. Main thread.
class AskCenter final {
public:
  /// The history's limits: the newest records, no older than a week.
  static constexpr std::size_t kHistoryLimit = 50;
  static constexpr std::chrono::seconds kHistoryAge{604'800};
  /// How often the folder is read again without an event.
  static constexpr std::chrono::seconds kReloadInterval{300};

  /// The moment an ask stops waiting: a day after it was asked. It is ended by a timer at that
  /// moment, not only by the next read of the folder.
  static Date deadline(const AgentAsk& ask);
  /// True once the ask's deadline has passed: it can no longer be answered yes.
  static bool isExpired(const AgentAsk& ask, Date now);

  /// Nothing is read or created before start(). Without an event source of its own the folder
  /// watch uses the kernel's. The loop must outlive the center.
  AskCenter(
      Loop& loop,
      std::filesystem::path folder,
      std::filesystem::path historyFile,
      std::function<Date()> now = [] { return std::chrono::system_clock::now(); },
      std::function<std::unique_ptr<FileEventSource>()> events = {});
  ~AskCenter();
  AskCenter(const AskCenter&) = delete;
  AskCenter& operator=(const AskCenter&) = delete;

  /// Called when the published records may have changed.
  std::function<void()> onChange;
  /// Called with the asks that were never announced before.
  std::function<void(const std::vector<AgentAsk>&)> onNew;
  /// Called with the id of an ask whose request file the center removed because it was answered
  /// or expired.
  std::function<void(const std::vector<std::string>&)> onGone;

  /// Told when `waiting()` or `answered()` changed (views redraw).
  Signal<>& changed() { return m_changed; }

  /// Makes the folder private, loads the history, reads the folder, starts the watch and the
  /// timer. Call once, after the callbacks are set.
  void start();
  /// Reads the folder again and brings the lists, files, history and announcements up to date.
  void reload();

  const std::vector<AgentAsk>& waiting() const { return m_waiting; }
  const std::vector<AskRecord>& answered() const { return m_answered; }
  /// Every ask as a record: the waiting ones first, then the history, newest first.
  std::vector<AskRecord> records() const;
  /// The waiting asks about a server (names compared normalized).
  std::vector<AgentAsk> asks(const std::string& server) const;
  /// The waiting ask with exactly this id.
  std::optional<AgentAsk> ask(const std::string& id) const;
  /// The user said no; nothing for an id that does not wait.
  void answerNo(const std::string& id);
  /// The change asked for was made; nothing for an id that does not wait.
  void completed(const std::string& id);
  /// True once the folder is watched (false: only the timer picks up changes).
  bool isWatching() const { return m_watch && m_watch->isWatching(); }

private:
  void finish(const std::string& id, AskRecord::State state);
  void record(const AskBox::FoundAsk& found, AskRecord::State state);
  bool removeRequest(const std::string& fileName);
  void setWaiting(std::vector<AskBox::FoundAsk> waiting);
  void loadHistory();
  void saveHistory();
  void prune();
  void scheduleTimer();
  void scheduleDeadline();

  Loop& m_loop;
  const std::filesystem::path m_folder;
  const std::filesystem::path m_historyFile;
  const std::function<Date()> m_now;
  const std::function<std::unique_ptr<FileEventSource>()> m_events;
  Signal<> m_changed;

  std::vector<AgentAsk> m_waiting;
  std::vector<std::string> m_waitingFiles; ///< the file name of each waiting ask, as listed
  std::vector<AskRecord> m_answered;
  std::set<std::string> m_notified;
  /// Request files that could not be removed: skipped from then on, so that a file the center
  /// cannot delete neither comes back as waiting nor rewrites the status file at every event.
  std::set<std::string> m_undeletable;
  std::unique_ptr<FolderWatch> m_watch;
  std::optional<Loop::TimerId> m_timer;
  std::optional<Loop::TimerId> m_deadlineTimer; ///< ends the oldest waiting ask on time
  OwnerGuard m_owner;                           ///< last
};

} // namespace torvik

/*
 * Keeps the agents' requests found in a private folder as a list of waiting asks, next to a
 * history of answered ones. Reloads, set off by the folder watch, a repeating timer and a timer
 * for the oldest deadline, compare the folder with memory: rejected files are removed, expired
 * asks recorded, and new ones announced once. An answer goes through finish(), which removes the
 * request file and moves the ask into the history. The history file also keeps the ids already
 * announced, so a restart does not announce them again.
 */
#include "exchange/AskCenter.h"

#include "exchange/StatusWriter.h"
#include "model/NormalizedName.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "status/TorvikStatus.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik {

namespace {

AskRecord recordOf(const AgentAsk& ask, AskRecord::State state, std::optional<Date> answered) {
  AskRecord record;
  record.id = ask.id;
  record.server = ask.server;
  record.tool = ask.tool;
  record.action = ask.action;
  record.agent = ask.agent;
  record.asked = ask.asked;
  record.state = state;
  record.answered = answered;
  return record;
}

struct History {
  std::vector<AskRecord> answered;
  std::set<std::string> notified;
};

// The history file, or nothing when it is missing or not of its form (both keys required).
std::optional<History> readHistory(const std::filesystem::path& file) {
  const auto text = FileIO::readRegularFile(file, {.maxBytes = 4 * 1024 * 1024, .followLinks = false});
  if (!text) {
    return std::nullopt;
  }
  const auto object = Json::parseObject(*text);
  if (!object || !object->contains("answered") || !object->contains("notified")) {
    return std::nullopt;
  }
  const auto& answered = (*object)["answered"];
  const auto& notified = (*object)["notified"];
  if (!answered.is_array() || !notified.is_array()) {
    return std::nullopt;
  }
  History history;
  for (const auto& item : answered) {
    auto record = AskRecord::fromJson(item);
    if (!record) {
      // One malformed item rejects the whole file, so a history is taken over completely or not at
      // all.
      return std::nullopt;
    }
    history.answered.push_back(std::move(*record));
  }
  for (const auto& item : notified) {
    if (!item.is_string()) {
      return std::nullopt;
    }
    history.notified.insert(item.get<std::string>());
  }
  return history;
}

} // namespace

AskCenter::AskCenter(Loop& loop,
                     std::filesystem::path folder,
                     std::filesystem::path historyFile,
                     std::function<Date()> now,
                     std::function<std::unique_ptr<FileEventSource>()> events)
    : m_loop(loop), m_folder(std::move(folder)), m_historyFile(std::move(historyFile)), m_now(std::move(now)),
      m_events(std::move(events)) {}

AskCenter::~AskCenter() {
  // The watch and both timers have callbacks that call into this object, so they are stopped
  // before the members go away.
  m_watch.reset();
  for (const auto& timer : {m_timer, m_deadlineTimer}) {
    if (timer) {
      m_loop.cancel(*timer);
    }
  }
}

Date AskCenter::deadline(const AgentAsk& ask) {
  return ask.asked + std::chrono::seconds(AskBox::kExpirySeconds);
}

bool AskCenter::isExpired(const AgentAsk& ask, Date now) {
  // The mailbox keeps a request up to and including its deadline second.
  return now > deadline(ask);
}

void AskCenter::start() {
  // The folder is opened without following a link and must be ours; failures leave the center
  // reading whatever it can (nothing, when the folder is refused).
  FileIO::ensurePrivateDirectory(m_folder, FileIO::LinkPolicy::refuse);
  // Must come before the first reload, which would otherwise announce again the asks that were
  // already announced in an earlier run.
  loadHistory();
  reload();
  m_watch = std::make_unique<FolderWatch>(
      m_loop, m_folder, [this] { reload(); }, m_events ? m_events() : nullptr);
  scheduleTimer();
}

void AskCenter::scheduleTimer() {
  // The timer fires once and is set again only after its reload, so slow reloads cannot pile up.
  // It also finds requests that the watch did not report.
  m_timer = m_loop.after(kReloadInterval, [this, weak = m_owner.weak()] {
    if (weak.expired()) {
      return;
    }
    m_timer.reset();
    reload();
    scheduleTimer();
  });
}

void AskCenter::scheduleDeadline() {
  // Only one deadline timer exists at a time; the old one is cancelled because the oldest ask may
  // have changed.
  if (m_deadlineTimer) {
    m_loop.cancel(*m_deadlineTimer);
    m_deadlineTimer.reset();
  }
  if (m_waiting.empty()) {
    return;
  }
  const auto oldest =
      std::min_element(m_waiting.begin(), m_waiting.end(),
                       [](const AgentAsk& a, const AgentAsk& b) { return a.asked < b.asked; });
  // A second past the deadline, so the read finds it expired; never sooner than a second, so a
  // clock that disagrees with the loop's cannot make this spin.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline(*oldest) - m_now());
  // With 4.2 s left the timer waits 5.2 s; with a deadline 3 s in the past the sum is -2 s and the
  // lower bound makes it 1 s.
  const auto delay =
      std::max<std::chrono::milliseconds>(left + std::chrono::seconds(1), std::chrono::seconds(1));
  m_deadlineTimer = m_loop.after(delay, [this, weak = m_owner.weak()] {
    if (weak.expired()) {
      return;
    }
    m_deadlineTimer.reset();
    reload();
  });
}

void AskCenter::reload() {
  const Date now = m_now();
  // Only a real folder of our own is read: entries of a linked or foreign folder (a shared
  // temporary folder, say) are neither trusted nor removed.
  struct stat info {};
  const bool ours =
      ::lstat(m_folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  // A folder that is not ours reads as empty, so asks still in memory stop waiting but are not
  // recorded as answered.
  AskBox::Contents contents = ours ? AskBox::read(m_folder, now) : AskBox::Contents{};
  std::set<std::string> present;
  bool changed = false;

  for (const std::string& name : contents.rejected) {
    present.insert(name);
    // A file that could not be deleted turns up again at every reload. Skipping it keeps changed
    // from being set, and onChange from firing, each time.
    if (m_undeletable.count(name) > 0) {
      continue;
    }
    changed = true;
    removeRequest(name);
  }
  for (const AskBox::FoundAsk& found : contents.expired) {
    present.insert(found.fileName);
    if (m_undeletable.count(found.fileName) > 0) {
      continue;
    }
    record(found, AskRecord::State::expired);
    changed = true;
  }
  std::vector<AskBox::FoundAsk> waiting;
  for (AskBox::FoundAsk& found : contents.asks) {
    present.insert(found.fileName);
    // An ask that was answered but whose file could not be deleted must not come back as waiting.
    if (m_undeletable.count(found.fileName) == 0) {
      waiting.push_back(std::move(found));
    }
  }
  // Forget files that are gone, so the set stays as small as the folder.
  std::erase_if(m_undeletable, [&present](const std::string& name) { return present.count(name) == 0; });

  // The comparison depends on order and covers whole asks, so an edited request counts as a change
  // even when its id is the same.
  const bool waitingChanged =
      waiting.size() != m_waiting.size() ||
      !std::equal(waiting.begin(), waiting.end(), m_waiting.begin(),
                  [](const AskBox::FoundAsk& a, const AgentAsk& b) { return a.ask == b; });
  if (waitingChanged) {
    setWaiting(std::move(waiting));
    changed = true;
  }

  std::vector<AgentAsk> fresh;
  for (const AgentAsk& ask : m_waiting) {
    if (m_notified.count(ask.id) == 0) {
      fresh.push_back(ask);
    }
  }
  // Ids are marked before onNew runs, so a reload started from inside that callback does not
  // announce the same asks twice.
  for (const AgentAsk& ask : fresh) {
    m_notified.insert(ask.id);
  }
  if (!fresh.empty() && onNew) {
    onNew(fresh);
  }

  std::set<std::string> ids;
  for (const AgentAsk& ask : m_waiting) {
    ids.insert(ask.id);
  }
  // An id is stale once its ask no longer waits. Dropping those bounds the set by the number of
  // waiting asks, and the history is written here only when the set has really changed.
  const bool stale = std::any_of(m_notified.begin(), m_notified.end(),
                                 [&ids](const std::string& id) { return ids.count(id) == 0; });
  if (!fresh.empty() || stale) {
    std::erase_if(m_notified, [&ids](const std::string& id) { return ids.count(id) == 0; });
    saveHistory();
  }
  scheduleDeadline();
  if (changed && onChange) {
    onChange();
  }
}

// m_waiting and m_waitingFiles run in parallel: the same index means the same request in both.
// finish() depends on this, so the two must be changed together.
void AskCenter::setWaiting(std::vector<AskBox::FoundAsk> waiting) {
  m_waiting.clear();
  m_waitingFiles.clear();
  for (AskBox::FoundAsk& found : waiting) {
    m_waiting.push_back(std::move(found.ask));
    m_waitingFiles.push_back(std::move(found.fileName));
  }
  m_changed.emit();
}

bool AskCenter::removeRequest(const std::string& fileName) {
  // A file that is already gone counts as removed. After any other failure the name is remembered,
  // and reload() ignores that file for as long as it stays in the folder.
  if (::unlink((m_folder / fileName).c_str()) == 0 || errno == ENOENT) {
    return true;
  }
  m_undeletable.insert(fileName);
  return false;
}

void AskCenter::record(const AskBox::FoundAsk& found, AskRecord::State state) {
  removeRequest(found.fileName);
  if (onGone) {
    onGone({found.ask.id});
  }
  // An id has at most one answered record; a newer answer replaces the older one.
  std::erase_if(m_answered, [&found](const AskRecord& r) { return r.id == found.ask.id; });
  // New records go to the front. records() shows them in that order, and prune() relies on it to
  // cut off the oldest.
  m_answered.insert(m_answered.begin(), recordOf(found.ask, state, m_now()));
  prune();
  saveHistory();
  m_changed.emit();
}

void AskCenter::finish(const std::string& id, AskRecord::State state) {
  const auto at =
      std::find_if(m_waiting.begin(), m_waiting.end(), [&id](const AgentAsk& a) { return a.id == id; });
  // An id that is not waiting is ignored, so answering the same ask twice records only the first
  // answer.
  if (at == m_waiting.end()) {
    return;
  }
  const auto index = static_cast<std::size_t>(at - m_waiting.begin());
  // A copy, because the entries it comes from are erased below while the record is made from it.
  const AskBox::FoundAsk found{*at, m_waitingFiles[index]};
  record(found, state);
  m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(index));
  m_waitingFiles.erase(m_waitingFiles.begin() + static_cast<std::ptrdiff_t>(index));
  // The ask just removed may have been the oldest, so the deadline is worked out again.
  scheduleDeadline();
  m_changed.emit();
  if (onChange) {
    onChange();
  }
}

void AskCenter::answerNo(const std::string& id) {
  finish(id, AskRecord::State::no);
}

void AskCenter::completed(const std::string& id) {
  finish(id, AskRecord::State::done);
}

std::vector<AskRecord> AskCenter::records() const {
  std::vector<AskRecord> all;
  for (const AgentAsk& ask : m_waiting) {
    all.push_back(recordOf(ask, AskRecord::State::waiting, std::nullopt));
  }
  all.insert(all.end(), m_answered.begin(), m_answered.end());
  return all;
}

std::vector<AgentAsk> AskCenter::asks(const std::string& server) const {
  // Both sides are normalized, so spellings of a server name with the same normalized form match.
  const std::string key = normalizedName(server);
  std::vector<AgentAsk> found;
  for (const AgentAsk& ask : m_waiting) {
    if (normalizedName(ask.server) == key) {
      found.push_back(ask);
    }
  }
  return found;
}

std::optional<AgentAsk> AskCenter::ask(const std::string& id) const {
  for (const AgentAsk& ask : m_waiting) {
    if (ask.id == id) {
      return ask;
    }
  }
  return std::nullopt;
}

void AskCenter::loadHistory() {
  // Without a readable history both lists stay empty, and asks still in the folder are announced
  // as new.
  if (auto history = readHistory(m_historyFile)) {
    m_answered = std::move(history->answered);
    m_notified = std::move(history->notified);
    prune();
  }
}

void AskCenter::saveHistory() {
  nlohmann::json answered = nlohmann::json::array();
  for (const AskRecord& record : m_answered) {
    answered.push_back(record.toJson());
  }
  nlohmann::json notified = nlohmann::json::array();
  for (const std::string& id : m_notified) { // a std::set is in ascending order
    notified.push_back(id);
  }
  const nlohmann::json history = {{"answered", std::move(answered)}, {"notified", std::move(notified)}};
  // A failed save is tried again at the next one; the lists in memory stay as they are.
  StatusWriter::writePrivate(TorvikStatus::prettyText(history), m_historyFile);
}

void AskCenter::prune() {
  const Date cutoff = m_now() - kHistoryAge;
  // Age counts from the answer, or from the asking when a record has no answer date.
  std::erase_if(m_answered, [cutoff](const AskRecord& r) { return r.answered.value_or(r.asked) < cutoff; });
  if (m_answered.size() > kHistoryLimit) {
    // Shrinking cuts from the back, where the oldest records are.
    m_answered.resize(kHistoryLimit);
  }
}

} // namespace torvik

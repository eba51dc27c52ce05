/*
 * Holds a suite in memory as two maps, decoded values and entries that would not decode, and
 * rewrites the whole file from both after a change. set and removeObject edit the maps under
 * m_mutex and end in changed, which writes on the spot or wakes the writer thread. That thread
 * composes the text under the lock but writes it without. Two counters join the sides: m_changes
 * numbers the edits, and m_written is the newest edit that a write has been tried for.
 */
#include "platform/JsonFileDefaults.h"

#include "platform/Json.h"
#include "platform/UserDefaultsJson.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace torvik {

namespace {

constexpr std::size_t kMaxSuiteNameLength = 200;
constexpr std::string_view kExtension = ".json";
constexpr std::string_view kUnreadableSuffix = ".unreadable";

// Expects a name that passed isValidSuiteName, since a slash in it would lead out of the folder.
// The extension is appended as text, so "a.b" gives "a.b.json".
std::filesystem::path suiteFile(const std::filesystem::path& folder, std::string_view suite) {
  return folder / (std::string(suite) + std::string(kExtension));
}

} // namespace

bool JsonFileDefaults::isValidSuiteName(std::string_view suite) {
  if (suite.empty() || suite.size() > kMaxSuiteNameLength || suite.front() == '.') {
    return false;
  }
  for (char c : suite) {
    // Spelled-out ranges do not depend on the locale, and they refuse every byte of a non-ASCII
    // character.
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '.' || c == '-' || c == '_';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

std::unique_ptr<JsonFileDefaults> JsonFileDefaults::open(const std::filesystem::path& folder,
                                                         std::string suite) {
  return open(folder, std::move(suite), Writes::atOnce);
}

std::unique_ptr<JsonFileDefaults>
JsonFileDefaults::open(const std::filesystem::path& folder, std::string suite, Writes writes) {
  if (!isValidSuiteName(suite) || folder.empty()) {
    return nullptr;
  }
  std::filesystem::path file = suiteFile(folder, suite);
  // The store is not shared until open returns, so load can fill the maps without the lock.
  std::unique_ptr<JsonFileDefaults> store(new JsonFileDefaults(std::move(file), std::move(suite), writes));
  store->load();
  return store;
}

bool JsonFileDefaults::removeSuite(const std::filesystem::path& folder, std::string_view suite) {
  if (!isValidSuiteName(suite) || folder.empty()) {
    return false;
  }
  const std::filesystem::path file = suiteFile(folder, suite);
  return std::remove(file.c_str()) == 0 || errno == ENOENT;
}

JsonFileDefaults::JsonFileDefaults(std::filesystem::path file, std::string suite, Writes writes)
    : m_file(std::move(file)), m_suite(std::move(suite)), m_writes(writes) {}

JsonFileDefaults::~JsonFileDefaults() {
  {
    // Set under the lock, so the writer cannot test its condition, miss this wake-up and sleep on
    // while join waits for it.
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (m_writer.joinable()) {
    m_writer.join(); // it writes what is waiting before it ends
  }
}

void JsonFileDefaults::load() {
  struct stat info {};
  // lstat sees the link itself, so a dangling link does not pass for a missing file: reading it
  // fails and it is marked to be moved aside.
  if (::lstat(m_file.c_str(), &info) != 0) {
    return; // no file yet: an empty suite
  }
  const auto text = FileIO::readRegularFile(m_file);
  const std::optional<nlohmann::json> document = text ? Json::parseObject(*text) : std::nullopt;
  if (!document) {
    m_moveAsideBeforeWrite = true;
    return;
  }
  for (const auto& [key, tagged] : document->items()) {
    if (std::optional<DefaultsValue> value = UserDefaultsJson::decode(tagged)) {
      m_values.insert_or_assign(key, std::move(*value));
    } else {
      m_foreign.insert_or_assign(key, tagged);
    }
  }
}

std::string JsonFileDefaults::document() {
  nlohmann::json document = nlohmann::json::object();
  for (const auto& [key, tagged] : m_foreign) {
    document[key] = tagged;
  }
  for (const auto& [key, value] : m_values) {
    document[key] = UserDefaultsJson::encode(value);
  }
  if (m_moveAsideBeforeWrite) {
    const std::filesystem::path aside = m_file.string() + std::string(kUnreadableSuffix);
    // A file that has vanished needs no moving, so ENOENT clears the flag too. Once cleared, later
    // writes replace the store's own file without moving it.
    if (std::rename(m_file.c_str(), aside.c_str()) == 0 || errno == ENOENT) {
      m_moveAsideBeforeWrite = false;
    }
  }
  return Json::dump(document, 2) + "\n";
}

void JsonFileDefaults::changed(std::unique_lock<std::mutex>& lock) {
  ++m_changes;
  if (m_writes == Writes::atOnce) {
    m_lastWriteError = FileIO::writeAtomically(m_file, document(), 0600);
    // Advances even when the write failed; the error is what makes a later set or removeObject try
    // again.
    m_written = m_changes;
    return;
  }
  if (!m_writer.joinable()) {
    // The new thread blocks on m_mutex until the unlock below, then finds m_written behind
    // m_changes and starts writing.
    m_writer = std::thread([this] { writeInBackground(); });
  }
  lock.unlock();
  m_wake.notify_all();
}

void JsonFileDefaults::writeInBackground() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // m_stopping alone does not end the thread: with changes still unwritten it goes round once
    // more, and leaves only when the counters are equal.
    m_wake.wait(lock, [this] { return m_stopping || m_written < m_changes; });
    if (m_written == m_changes) {
      return; // stopping, nothing left to write
    }
    // The newest state stands for every change made before it: one write for a burst.
    const uint64_t upTo = m_changes;
    const std::string text = document();
    lock.unlock();
    // Without the lock, so readers and setters go on during the disk write; the text is a finished
    // copy.
    auto error = FileIO::writeAtomically(m_file, text, 0600);
    lock.lock();
    m_lastWriteError = std::move(error);
    // Not m_changes, which may have grown meanwhile: if change 5 was written while 6 and 7
    // arrived, m_written becomes 5 and the loop writes again.
    m_written = upTo;
    m_wake.notify_all();
  }
}

void JsonFileDefaults::flush() {
  std::unique_lock lock(m_mutex);
  // Fixed at the call, so changes made by others during the wait do not prolong it.
  const uint64_t wanted = m_changes;
  m_wake.wait(lock, [this, wanted] { return m_written >= wanted || !m_writer.joinable(); });
}

std::optional<DefaultsValue> JsonFileDefaults::object(std::string_view key) const {
  const std::lock_guard lock(m_mutex);
  const auto found = m_values.find(std::string(key));
  if (found == m_values.end()) {
    return std::nullopt;
  }
  return found->second;
}

void JsonFileDefaults::set(std::string_view key, DefaultsValue value) {
  // Keep in memory exactly what a later start reads back (dates lose their fraction of a second).
  if (std::optional<DefaultsValue> stored = UserDefaultsJson::decode(UserDefaultsJson::encode(value))) {
    value = std::move(*stored);
  }
  std::unique_lock lock(m_mutex);
  std::string name(key);
  const auto found = m_values.find(name);
  // An equal value costs no write, unless the last write failed: then setting it again is a retry.
  if (found != m_values.end() && found->second == value && !m_lastWriteError) {
    return;
  }
  m_foreign.erase(name);
  m_values.insert_or_assign(std::move(name), std::move(value));
  changed(lock);
}

void JsonFileDefaults::removeObject(std::string_view key) {
  std::unique_lock lock(m_mutex);
  const std::string name(key);
  // Added with + rather than joined with ||, so that both maps are always erased from.
  const bool removed = m_values.erase(name) + m_foreign.erase(name) > 0;
  if (removed || m_lastWriteError) {
    changed(lock);
  }
}

DefaultsValue::Dictionary JsonFileDefaults::dictionaryRepresentation() const {
  const std::lock_guard lock(m_mutex);
  return m_values;
}

std::optional<FileIO::WriteError> JsonFileDefaults::lastWriteError() const {
  const std::lock_guard lock(m_mutex);
  return m_lastWriteError;
}

} // namespace torvik

#pragma once

#include "platform/FileIO.h"
#include "platform/UserDefaults.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace torvik {

/// A defaults suite kept in one JSON file, `<folder>/<suite>.json`, whose values carry their
/// type. Every change is written atomically, flushed to the disk and with mode 0600; when a write
/// fails the value is kept in memory and the next change writes again. Changes are written
/// through at once, or, for a store opened to write in the background, by a thread of its own, so
/// that the caller never waits for the disk: several changes in a row then make one write, and
/// every change is on the disk once `flush` returns or the store is gone.
///
/// Entries the reader does not understand are kept as they are and written back, and a file that
/// cannot be read at all is moved aside to `<suite>.json.unreadable` before it is first
/// replaced, so that nothing the user had is lost.
///
/// Open each suite once per process and share that store: two stores of one suite would each
/// write back only what they hold.
class JsonFileDefaults final : public UserDefaults {
public:
  /// Opens the suite in the folder, reading its file when there is one. Nothing when the suite
  /// name cannot name a file (empty, too long, or holding anything but letters, digits, ".",
  /// "-" and "_", or beginning with ".").
  static std::unique_ptr<JsonFileDefaults> open(const std::filesystem::path& folder, std::string suite);

  /// When changes reach the file.
  enum class Writes {
    atOnce,      ///< inside set and removeObject
    inBackground ///< soon after, on the store's own thread
  };
  /// As `open`, writing changes as asked.
  static std::unique_ptr<JsonFileDefaults>
  open(const std::filesystem::path& folder, std::string suite, Writes writes);

  /// Writes what is still waiting to be written, and waits for that.
  ~JsonFileDefaults() override;
  JsonFileDefaults(const JsonFileDefaults&) = delete;
  JsonFileDefaults& operator=(const JsonFileDefaults&) = delete;

  /// Deletes the suite's file; true when no file is left. Stores already open keep their values.
  static bool removeSuite(const std::filesystem::path& folder, std::string_view suite);

  /// True when the text can name a suite.
  static bool isValidSuiteName(std::string_view suite);

  std::string suiteName() const override { return m_suite; }
  std::optional<DefaultsValue> object(std::string_view key) const override;
  void set(std::string_view key, DefaultsValue value) override;
  void removeObject(std::string_view key) override;
  DefaultsValue::Dictionary dictionaryRepresentation() const override;

  /// The file that holds the suite.
  const std::filesystem::path& file() const { return m_file; }
  /// Why the last write failed; nothing after a successful one (or before any).
  std::optional<FileIO::WriteError> lastWriteError() const;
  /// Returns once every change made so far is written (at once for a store that writes at once).
  void flush();

private:
  JsonFileDefaults(std::filesystem::path file, std::string suite, Writes writes);
  void load();
  /// Records a change to write: writes it now, or hands it to the writing thread. Lock held.
  void changed(std::unique_lock<std::mutex>& lock);
  /// The file's next text, and moves an unreadable file aside first. Lock held.
  std::string document();
  void writeInBackground();

  const std::filesystem::path m_file;
  const std::string m_suite;
  mutable std::mutex m_mutex;
  DefaultsValue::Dictionary m_values;
  /// Members of the file this reader does not understand, by key, written back unchanged.
  std::map<std::string, nlohmann::json> m_foreign;
  bool m_moveAsideBeforeWrite = false;
  std::optional<FileIO::WriteError> m_lastWriteError;

  // Writing in the background: changes are numbered; the thread writes the newest and says how
  // far it got.
  const Writes m_writes;
  std::condition_variable m_wake;
  uint64_t m_changes = 0;
  uint64_t m_written = 0;
  bool m_stopping = false;
  std::thread m_writer; ///< started with the first change
};

} // namespace torvik

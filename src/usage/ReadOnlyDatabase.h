#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace torvik {

/// An agent's SQLite database, opened read-only for one read and closed with this object. Values
/// reach a statement only through bindings, never through the SQL text.
class ReadOnlyDatabase {
public:
  /// How to open the file.
  enum class Mode {
    /// The plain path with read-only flags; when that fails, or its first read finds the file
    /// locked or unreadable, the file is opened again as immutable (no locks, no journal):
    /// an agent that holds its database locked must not stop the reading.
    directThenImmutable,
    /// A "file:" URI with "mode=ro" only.
    readOnlyURI,
  };

  /// Opens the database; nothing when the path is not a regular file or no way of opening works.
  /// Every wait for a lock ends after `busyTimeout`. No file SQLite opens in this process (the
  /// database, its journal, its write-ahead log) can hold the caller: FIFOs and sockets are
  /// refused at opening.
  static std::optional<ReadOnlyDatabase>
  open(const std::filesystem::path& path, Mode mode, std::chrono::milliseconds busyTimeout);

  ReadOnlyDatabase(ReadOnlyDatabase&& other) noexcept;
  ReadOnlyDatabase& operator=(ReadOnlyDatabase&&) = delete;
  ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
  ~ReadOnlyDatabase();

  sqlite3* handle() const { return m_db; }
  /// Runs SQL without results ("BEGIN", "COMMIT"); true on success.
  bool execute(const char* sql) const;
  /// Whether the file was opened immutable.
  bool isImmutable() const { return m_immutable; }

  /// A "file:" URI of an absolute path with the query appended: every byte outside the
  /// unreserved set and "/" is percent-encoded, so "?", "#", "%" or spaces in a folder's name
  /// cannot change what is opened.
  static std::string fileURI(const std::filesystem::path& path, std::string_view query);

private:
  ReadOnlyDatabase(sqlite3* db, bool immutable) : m_db(db), m_immutable(immutable) {}

  sqlite3* m_db;
  bool m_immutable;
};

/// One prepared statement of a ReadOnlyDatabase, finalized with this object.
class Statement {
public:
  /// Nothing when the SQL cannot be prepared.
  static std::optional<Statement> prepare(const ReadOnlyDatabase& database, const char* sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  /// Binds text (copied by SQLite) or an integer to the 1-based parameter.
  bool bind(int index, std::string_view text);
  bool bind(int index, int64_t value);

  /// One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();

  int64_t integer(int column) const;
  double real(int column) const;
  /// The column as text; nothing for NULL.
  std::optional<std::string> text(int column) const;

private:
  explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}

  sqlite3_stmt* m_statement;
};

} // namespace torvik

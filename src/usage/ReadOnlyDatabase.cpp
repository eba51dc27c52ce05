#include "usage/ReadOnlyDatabase.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace torvik {

namespace {

using OpenCall = int (*)(const char*, int, int);

/// SQLite's own open(), kept before it is replaced below.
OpenCall plainOpen = nullptr;

// SQLite opens files with a blocking open(): a FIFO where a database, its journal or its
// write-ahead log should be would hold the reading thread until a writer comes, for ever if none
// does. Every file SQLite opens goes through this instead: opened without blocking and checked
// after opening, as the readers of histories do, so a FIFO or socket swapped in at any moment
// is refused.
int openWithoutBlocking(const char* path, int flags, int mode) {
  const int fd = plainOpen(path, flags | O_NONBLOCK, mode);
  if (fd < 0) {
    return fd;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  // Regular files ignore the flag; a device SQLite reads (its source of randomness) blocks again.
  if ((flags & O_NONBLOCK) == 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  return fd;
}

/// Puts openWithoutBlocking in place of SQLite's open(), once, before the first database opens.
void installOpenWithoutBlocking() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr ||
        vfs->xSetSystemCall == nullptr) {
      return;
    }
    plainOpen = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    if (plainOpen != nullptr) {
      vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutBlocking));
    }
  });
}

/// Only a regular file can be a database to read: anything else is never handed to SQLite.
bool isRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

sqlite3* openWith(const std::string& name, int flags, std::chrono::milliseconds busyTimeout) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db); // a failed open may still leave a handle
    return nullptr;
  }
  sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
  return db;
}

// The read-only open succeeds on a locked file: the lock (or a journal that cannot be read)
// only shows at the first read, so read the schema once to find out.
bool canRead(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_schema LIMIT 1", -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  const int code = sqlite3_step(statement);
  sqlite3_finalize(statement);
  return code == SQLITE_ROW || code == SQLITE_DONE;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

} // namespace

std::string ReadOnlyDatabase::fileURI(const std::filesystem::path& path, std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : path.native()) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte) || byte == '/') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xf];
    }
  }
  if (!query.empty()) {
    uri += '?';
    uri.append(query);
  }
  return uri;
}

std::optional<ReadOnlyDatabase>
ReadOnlyDatabase::open(const std::filesystem::path& path, Mode mode, std::chrono::milliseconds busyTimeout) {
  installOpenWithoutBlocking();
  if (!isRegularFile(path)) {
    return std::nullopt;
  }
  if (mode == Mode::readOnlyURI) {
    sqlite3* db = openWith(fileURI(path, "mode=ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, busyTimeout);
    return db ? std::optional(ReadOnlyDatabase(db, false)) : std::nullopt;
  }
  if (sqlite3* db = openWith(path.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, busyTimeout)) {
    if (canRead(db)) {
      return ReadOnlyDatabase(db, false);
    }
    sqlite3_close(db);
  }
  sqlite3* db = openWith(fileURI(path, "mode=ro&immutable=1"),
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, busyTimeout);
  return db ? std::optional(ReadOnlyDatabase(db, true)) : std::nullopt;
}

ReadOnlyDatabase::ReadOnlyDatabase(ReadOnlyDatabase&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_immutable(other.m_immutable) {}

ReadOnlyDatabase::~ReadOnlyDatabase() {
  sqlite3_close(m_db);
}

bool ReadOnlyDatabase::execute(const char* sql) const {
  return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<Statement> Statement::prepare(const ReadOnlyDatabase& database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database.handle(), sql, -1, &statement, nullptr) != SQLITE_OK ||
      statement == nullptr) {
    sqlite3_finalize(statement);
    return std::nullopt;
  }
  return Statement(statement);
}

Statement::Statement(Statement&& other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) {}

Statement::~Statement() {
  sqlite3_finalize(m_statement);
}

bool Statement::bind(int index, std::string_view text) {
  return sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::bind(int index, int64_t value) {
  return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

int Statement::step() {
  return sqlite3_step(m_statement);
}

int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const {
  return sqlite3_column_double(m_statement, column);
}

std::optional<std::string> Statement::text(int column) const {
  if (sqlite3_column_type(m_statement, column) == SQLITE_NULL) {
    return std::nullopt;
  }
  const auto* bytes = sqlite3_column_text(m_statement, column);
  const int size = sqlite3_column_bytes(m_statement, column);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string();
}

} // namespace torvik

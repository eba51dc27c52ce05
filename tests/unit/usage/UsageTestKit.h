#pragma once

// Shared by the usage tests: dates, events, file appends and SQLite fixtures built with the
// real schema shapes of the agents' databases.

#include "platform/Date.h"
#include "platform/UniqueFd.h"
#include "usage/UsageEvent.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <vector>

namespace torvik::test {

inline Date isoDate(std::string_view text) {
  const auto date = IsoDate::parse(text, true);
  EXPECT_TRUE(date.has_value()) << text;
  return date.value_or(Date{});
}

inline UsageEvent event(std::string agent,
                        std::string server,
                        std::string_view iso,
                        std::optional<std::string> tool = std::nullopt) {
  return UsageEvent{std::move(agent), std::move(server), isoDate(iso), std::move(tool)};
}

/// Events in a stable order, so lists from readers that walk folders can be compared.
inline std::vector<UsageEvent> sortedEvents(std::vector<UsageEvent> events) {
  std::sort(events.begin(), events.end(), [](const UsageEvent& a, const UsageEvent& b) {
    return std::tie(a.date, a.agent, a.server, a.tool) < std::tie(b.date, b.agent, b.server, b.tool);
  });
  return events;
}

inline void appendText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
}

inline void writeText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

inline uint64_t inodeOf(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::lstat(file.c_str(), &info), 0);
  return info.st_ino;
}

/// Notices every open of one file from the moment it is made: a reader that must only look at
/// a file's size can be held to that.
class OpenWatch {
public:
  explicit OpenWatch(const std::filesystem::path& file) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(::inotify_add_watch(m_fd.get(), file.c_str(), IN_OPEN), 0);
  }
  /// Whether the file was opened since the watch began (or since the last call).
  bool sawOpen() {
    // The kernel queues the event during the open call itself, so nothing needs waiting for.
    alignas(inotify_event) char buffer[4096];
    return ::read(m_fd.get(), buffer, sizeof buffer) > 0;
  }

private:
  UniqueFd m_fd;
};

/// A SQLite database the test writes, closed at the end of the test.
class TestDatabase {
public:
  explicit TestDatabase(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK);
  }
  ~TestDatabase() { sqlite3_close(m_db); }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  void exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
  }

  /// Runs one statement with text, integer, real or NULL values bound in order.
  struct Value {
    enum class Kind { text, integer, real, null } kind;
    std::string text;
    int64_t integer = 0;
    double real = 0;
    Value(const char* t) : kind(Kind::text), text(t) {}
    Value(std::string t) : kind(Kind::text), text(std::move(t)) {}
    Value(int v) : kind(Kind::integer), integer(v) {}
    Value(int64_t v) : kind(Kind::integer), integer(v) {}
    Value(double v) : kind(Kind::real), real(v) {}
    Value(std::nullptr_t) : kind(Kind::null) {}
  };
  void run(const char* sql, std::initializer_list<Value> values) {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    int index = 1;
    for (const auto& value : values) {
      switch (value.kind) {
      case Value::Kind::text:
        sqlite3_bind_text(statement, index, value.text.c_str(), -1, SQLITE_TRANSIENT);
        break;
      case Value::Kind::integer:
        sqlite3_bind_int64(statement, index, value.integer);
        break;
      case Value::Kind::real:
        sqlite3_bind_double(statement, index, value.real);
        break;
      case Value::Kind::null:
        sqlite3_bind_null(statement, index);
        break;
      }
      ++index;
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(m_db);
    sqlite3_finalize(statement);
  }

private:
  sqlite3* m_db = nullptr;
};

/// Another process that holds an exclusive write transaction on a database until it is
/// destroyed; constructed only once the lock is held.
class LockHolder {
public:
  explicit LockHolder(const std::filesystem::path& database) {
    int input[2];
    int output[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
    m_input.reset(input[1]);
    UniqueFd childInput(input[0]);
    m_output.reset(output[0]);
    UniqueFd childOutput(output[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childInput.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, childOutput.get(), 1);
    const std::string script = std::string(TORVIK_FIXTURES_DIR) + "/usage/hold_write_lock.py";
    const char* argv[] = {"python3", script.c_str(), database.c_str(), nullptr};
    EXPECT_EQ(::posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    childInput.reset();
    childOutput.reset();
    EXPECT_EQ(readLine(std::chrono::seconds(60)), "ready");
  }
  ~LockHolder() {
    m_input.reset(); // the child rolls back and ends at the end of its input
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

private:
  std::string readLine(std::chrono::seconds deadline) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      pollfd wait{m_output.get(), POLLIN, 0};
      if (::poll(&wait, 1, 200) <= 0) {
        continue;
      }
      char c = 0;
      if (::read(m_output.get(), &c, 1) != 1) {
        break;
      }
      if (c == '\n') {
        return line;
      }
      line += c;
    }
    return line;
  }

  pid_t m_pid = -1;
  UniqueFd m_input;
  UniqueFd m_output;
};

/// Runs a read that must never wait on the FIFOs given and returns its result. A read that still
/// runs after a generous deadline fails the test; the FIFOs are then opened for writing until it
/// ends, so that a broken reader fails the test instead of hanging it.
template <class Read>
auto readPastFifos(const std::vector<std::filesystem::path>& fifos, Read read) -> decltype(read()) {
  auto running = std::async(std::launch::async, std::move(read));
  if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the read waits on a FIFO";
    while (running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      for (const auto& fifo : fifos) {
        UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      }
    }
  }
  return running.get();
}

/// Makes a FIFO at the path, with its folders.
inline void makeFifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

} // namespace torvik::test

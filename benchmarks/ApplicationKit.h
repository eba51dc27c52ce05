#pragma once

// The torvik executable run from a benchmark, and what is read of it from outside: its status.json
// and its memory.

#include "platform/Paths.h"
#include "support/ProcessLeakCheck.h"
#include "support/TempHome.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace torvik::bench {

/// Reads a status.json again only when it was replaced.
class StatusFileWatch {
public:
  explicit StatusFileWatch(std::filesystem::path file) : m_file(std::move(file)) {}

  /// The latest document; null before the first.
  const nlohmann::json& document() {
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(m_file, error);
    const auto size = error ? 0 : std::filesystem::file_size(m_file, error);
    if (error || (stamp == m_stamp && size == m_size)) {
      return m_document;
    }
    m_stamp = stamp;
    m_size = size;
    std::ifstream in(m_file);
    auto document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_object()) {
      m_document = std::move(document);
    }
    return m_document;
  }

  /// The document's count of fine servers; -1 before the first document.
  int64_t fine() {
    const auto& status = document();
    if (!status.contains("counts") || !status["counts"].is_object()) {
      return -1;
    }
    return status["counts"].value("fine", int64_t{-1});
  }

  /// True once a document says the first check is done and no check runs.
  bool firstCheckDone() {
    const auto& status = document();
    return status.is_object() && status.value("firstCheckDone", false) && !status.value("checking", true);
  }

private:
  std::filesystem::path m_file;
  std::filesystem::file_time_type m_stamp{};
  std::uintmax_t m_size = 0;
  nlohmann::json m_document;
};

/// The memory of one process from /proc/<pid>/smaps_rollup, in MiB.
struct Memory {
  double rss = 0;
  double privateBytes = 0; ///< clean and dirty private pages
  double privateDirty = 0;
  double anonymous = 0;

  static Memory of(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/smaps_rollup");
    Memory memory;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name;
      double kilobytes = 0;
      fields >> name >> kilobytes;
      const double mebibytes = kilobytes / 1024;
      if (name == "Rss:") {
        memory.rss = mebibytes;
      } else if (name == "Private_Clean:") {
        memory.privateBytes += mebibytes;
      } else if (name == "Private_Dirty:") {
        memory.privateBytes += mebibytes;
        memory.privateDirty = mebibytes;
      } else if (name == "Anonymous:") {
        memory.anonymous = mebibytes;
      }
    }
    return memory;
  }
};

/// The executable to run: $TORVIK_BENCH_APP when set (to compare another build), else `built`.
inline std::string applicationPath(const std::string& built) {
  const char* chosen = std::getenv("TORVIK_BENCH_APP");
  return chosen != nullptr && chosen[0] != '\0' ? std::string(chosen) : built;
}

/// The torvik executable in normal mode on the offscreen platform, in the given home, with no
/// session bus and no display. Everything it starts carries the marker; killing it kills them too.
class Application {
public:
  Application(const std::string& built, const test::TempHome& home) {
    const std::string executable = applicationPath(built);
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const auto equals = text.find('=');
      variables[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    variables["HOME"] = home.path().string();
    variables["QT_QPA_PLATFORM"] = "offscreen";
    variables[test::ProcessMarker::kVariable] = m_marker.value();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TORVIK_DEMO"}) {
      variables.erase(name);
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) {
      texts.push_back(name + "=" + value);
    }
    std::vector<char*> environment;
    for (auto& text : texts) {
      environment.push_back(text.data());
    }
    environment.push_back(nullptr);
    char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, executable.c_str(), &actions, nullptr, argv, environment.data()) != 0) {
      m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Application() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    m_marker.killSurvivors();
  }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  /// True while processes other than the application itself carry its marker.
  bool hasChildrenLeft() const {
    for (const pid_t pid : m_marker.survivors()) {
      if (pid != m_pid) {
        return true;
      }
    }
    return false;
  }

private:
  test::ProcessMarker m_marker;
  pid_t m_pid = -1;
};

} // namespace torvik::bench

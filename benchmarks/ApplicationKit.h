#pragma once

// The torvik executable run from a benchmark, and what is read of it from outside: its status.json
// and its memory.

#include "platform/Paths.h"
#include "support/TempHome.h"
#include "support/TorvikProcess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/types.h>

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
/// session bus and no display, unless `variables` give it a desktop. Everything it starts carries
/// the marker; killing it kills them too.
class Application {
public:
  Application(const std::string& built,
              const test::TempHome& home,
              const std::map<std::string, std::string>& variables = {})
      : m_process(applicationPath(built), home, {}, variables) {}

  bool started() const { return m_process.started(); }
  pid_t pid() const { return m_process.pid(); }
  /// True while processes other than the application itself carry its marker.
  bool hasChildrenLeft() const { return !m_process.childrenLeft().empty(); }

private:
  test::TorvikProcess m_process;
};

} // namespace torvik::bench

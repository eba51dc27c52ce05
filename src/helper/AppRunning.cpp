#include "helper/AppRunning.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace torvik::AppRunning {

namespace {

constexpr std::string_view kDeleted = " (deleted)";

std::optional<std::string> readSmallFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text;
}

// Seconds since 1970 at which the system booted ("btime" of /proc/stat).
std::optional<std::int64_t> bootSeconds() {
  const auto text = readSmallFile("/proc/stat");
  if (!text) {
    return std::nullopt;
  }
  const auto at = text->find("\nbtime ");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  long long seconds = 0;
  if (std::sscanf(text->c_str() + at + 7, "%lld", &seconds) != 1) {
    return std::nullopt;
  }
  return seconds;
}

std::string lastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

int ProcProcessLookup::probe(pid_t pid) const {
  return ::kill(pid, 0) == 0 ? 0 : errno;
}

std::optional<std::string> ProcProcessLookup::executablePath(pid_t pid) const {
  return AppRunning::executablePath(pid);
}

std::optional<std::int64_t> ProcProcessLookup::startSeconds(pid_t pid) const {
  const auto stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
  const auto boot = bootSeconds();
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (!stat || !boot || ticksPerSecond <= 0) {
    return std::nullopt;
  }
  // The command name may hold spaces and parentheses: the fields start after the last ')'.
  const auto close = stat->rfind(')');
  if (close == std::string::npos) {
    return std::nullopt;
  }
  // Fields after the name: state (3) … starttime (22), so starttime is the 20th from here.
  const char* cursor = stat->c_str() + close + 1;
  for (int field = 3; field < 22; ++field) {
    while (*cursor == ' ') {
      ++cursor;
    }
    while (*cursor != ' ' && *cursor != '\0') {
      ++cursor;
    }
  }
  unsigned long long ticks = 0;
  if (std::sscanf(cursor, " %llu", &ticks) != 1) {
    return std::nullopt;
  }
  return *boot + static_cast<std::int64_t>(ticks / static_cast<unsigned long long>(ticksPerSecond));
}

std::optional<std::string> executablePath(pid_t pid) {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
  if (error || path.empty()) {
    return std::nullopt;
  }
  if (path.size() > kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

bool isRunning(std::int32_t pid, Date generated, const ProcessLookup& lookup) {
  if (pid < 1) {
    return false;
  }
  const int probed = lookup.probe(pid);
  if (probed != 0 && probed != EPERM) {
    return false; // EPERM: the process exists but belongs to another user
  }
  if (const auto path = lookup.executablePath(pid); path && lastComponent(*path) != kExecutableName) {
    return false;
  }
  const auto started = lookup.startSeconds(pid);
  if (!started) {
    return true;
  }
  return static_cast<double>(*started) <=
         secondsSince1970(generated) + static_cast<double>(kStartSlackSeconds);
}

} // namespace torvik::AppRunning

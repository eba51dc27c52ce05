/*
 * Decides whether a recorded process id still names the application, from a null signal, the
 * executable's name and the start time. A signal error other than EPERM settles it as not running,
 * while a path or start time that cannot be read does not count against the process. All system
 * access goes through the ProcessLookup passed in.
 */
#include "helper/AppRunning.h"

#include "process/BootTicks.h"
#include "process/ProcProcessTable.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace torvik::AppRunning {

namespace {

constexpr std::string_view kDeleted = " (deleted)";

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
  const auto stat = ProcProcessTable::readStat(pid);
  const auto boot = BootTicks::bootSecondsSince1970();
  if (!stat || !boot) {
    return std::nullopt;
  }
  // Start ticks count from boot, and the fraction is dropped: 12345 ticks at 100 a second add 123.
  return *boot + static_cast<std::int64_t>(stat->started.ticks / BootTicks::perSecond());
}

std::optional<std::string> executablePath(pid_t pid) {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
  if (error || path.empty()) {
    return std::nullopt;
  }
  // "/opt/torvik (deleted)" becomes "/opt/torvik", so isRunning still matches the name.
  if (path.size() > kDeleted.size() &&
      path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    path.resize(path.size() - kDeleted.size());
  }
  return path;
}

bool isRunning(std::int32_t pid, Date generated, const ProcessLookup& lookup) {
  // kill(2) takes 0 and negative ids as process groups, so its answer would not be about one
  // process.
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
  // With `generated` at 1000, a start at 1005 still passes and one at 1006 does not.
  return static_cast<double>(*started) <=
         secondsSince1970(generated) + static_cast<double>(kStartSlackSeconds);
}

} // namespace torvik::AppRunning

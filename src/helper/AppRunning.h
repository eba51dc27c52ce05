#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace torvik::AppRunning {

// Whether the application that wrote a status file still runs: its process id must name a live
// process of the application's executable that started before the file was written (otherwise
// the id now belongs to a later process).

/// The application's executable name.
inline constexpr std::string_view kExecutableName = "torvik";
/// A process that started this much after the file was written is a later one.
inline constexpr std::int64_t kStartSlackSeconds = 5;

/// What the test asks the system about a process.
class ProcessLookup {
public:
  virtual ~ProcessLookup() = default;
  /// 0 when a null signal reaches the process, else the error number.
  virtual int probe(pid_t pid) const = 0;
  /// The process's executable path, or nothing when it cannot be read.
  virtual std::optional<std::string> executablePath(pid_t pid) const = 0;
  /// The process's start time in whole seconds since 1970, or nothing when it cannot be read.
  virtual std::optional<std::int64_t> startSeconds(pid_t pid) const = 0;
};

/// The lookups of this system, from kill(2) and /proc.
class ProcProcessLookup final : public ProcessLookup {
public:
  int probe(pid_t pid) const override;
  std::optional<std::string> executablePath(pid_t pid) const override;
  std::optional<std::int64_t> startSeconds(pid_t pid) const override;
};

/// The path of a process's executable from /proc; a program replaced on disk after it started
/// (" (deleted)") keeps its path.
std::optional<std::string> executablePath(pid_t pid);

/// True when the process `pid` is the application and started no later than 5 s after
/// `generated`. Each look-up that cannot answer is skipped.
bool isRunning(std::int32_t pid, Date generated, const ProcessLookup& lookup);

} // namespace torvik::AppRunning

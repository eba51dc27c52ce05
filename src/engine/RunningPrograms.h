#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The programs that processes run now: the stand-in for the list of running applications.
class RunningPrograms {
public:
  virtual ~RunningPrograms() = default;
  /// The executable of every process that can be seen, each once.
  virtual std::vector<std::string> executables() const = 0;
  /// The executable of one process; none when it is gone or cannot be read.
  virtual std::optional<std::string> executable(int32_t pid) const = 0;
};

/// The executables read from /proc/<pid>/exe. Processes of other users are not seen; entries
/// that vanish while they are read are skipped. Blocks for the reads: use it off the main thread.
class ProcRunningPrograms final : public RunningPrograms {
public:
  explicit ProcRunningPrograms(std::filesystem::path procRoot = "/proc") : m_root(std::move(procRoot)) {}

  std::vector<std::string> executables() const override;
  std::optional<std::string> executable(int32_t pid) const override;

private:
  std::filesystem::path m_root;
};

} // namespace torvik

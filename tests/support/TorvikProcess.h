#pragma once

// The torvik executable run by a test or a benchmark, watched from outside.

#include "support/ProcessLeakCheck.h"
#include "support/TempHome.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace torvik::test {

/// The torvik executable in the given home on Qt's offscreen platform, with no session bus and no
/// display (so no tray: its panel opens by itself), its output thrown away. Everything it starts
/// carries a marker; whatever still carries it when the object goes away is killed, torvik too.
class TorvikProcess {
public:
  /// Starts `executable` with these arguments after the program name; `variables` are set in
  /// its environment over the inherited ones.
  TorvikProcess(const std::string& executable,
                const TempHome& home,
                const std::vector<std::string>& arguments = {},
                const std::map<std::string, std::string>& variables = {});
  ~TorvikProcess();
  TorvikProcess(const TorvikProcess&) = delete;
  TorvikProcess& operator=(const TorvikProcess&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  void signal(int number) const;
  /// Waits for torvik to end and reaps it: its wait status, or nothing when it still runs.
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  /// Processes other than torvik itself that carry its marker (its servers and their children).
  std::vector<pid_t> childrenLeft() const;

private:
  ProcessMarker m_marker;
  pid_t m_pid = -1;
};

} // namespace torvik::test

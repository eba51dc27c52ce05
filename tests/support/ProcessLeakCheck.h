#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace torvik::test {

/// A unique value for the environment of the processes one test starts. Every descendant inherits
/// it, however it was re-parented or regrouped, so leftovers can be found by scanning /proc.
/// Whatever still carries the marker when the object goes away is killed, so a failing test
/// leaves nothing behind either.
class ProcessMarker {
public:
  static constexpr const char* kVariable = "TORVIK_TEST_MARKER";

  ProcessMarker();
  ~ProcessMarker();
  ProcessMarker(const ProcessMarker&) = delete;
  ProcessMarker& operator=(const ProcessMarker&) = delete;

  const std::string& value() const { return m_value; }
  /// Live (not zombie) processes whose environment carries the marker.
  std::vector<pid_t> survivors() const;
  /// Kills every survivor.
  void killSurvivors() const;

private:
  std::string m_value;
};

/// Children of this process that have ended but were not reaped.
std::vector<pid_t> unreapedChildren();

/// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', …), or 0 when the process is gone.
char processState(pid_t pid);

} // namespace torvik::test

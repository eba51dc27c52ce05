#pragma once

#include <functional>
#include <optional>
#include <string>

namespace torvik {

/// A writer that publishes the engine's state outside the process (the status file, the widget
/// snapshot). The engine only asks it to write soon; the writer coalesces the requests and reads
/// the engine itself when it writes.
class SnapshotWriter {
public:
  virtual ~SnapshotWriter() = default;
  /// Asks for a write soon. Main thread.
  virtual void scheduleWrite() = 0;
  /// Does a write that is waiting now instead of at the end of its wait, so that the outcome of a
  /// check that has just ended is published at once; nothing when no write waits. Main thread.
  virtual void writeWaitingNow() {}
  /// Replaces the hook told after each write: nothing after a good write, else the error text.
  /// The hook may be called from any thread.
  virtual void setOnWrite(std::function<void(std::optional<std::string> error)> onWrite) = 0;
};

} // namespace torvik

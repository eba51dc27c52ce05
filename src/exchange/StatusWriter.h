#pragma once

#include "engine/SnapshotWriter.h"
#include "exchange/WriteOrder.h"
#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "status/TorvikStatus.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// Publishes the engine's state as status.json (read by torvik-mcp and scripts) and status.md
/// (its problem listing as text) in the application's support folder.
///
/// Change notices are coalesced: the first one starts a 0.8 s wait on the loop, later ones are
/// absorbed, and the document is built once when the wait ends, so it reflects the whole burst.
/// The engine cuts the wait short when a check ends, so a check's outcome never waits.
/// The files are written off the main thread, one write at a time, and a snapshot older than one
/// already written is skipped, so a later state is never overwritten by an earlier one. A document
/// built while a write is on its way waits for that write to end, and only the newest waits: with
/// thousands of servers a write can take longer than the coalescing wait, and documents queued
/// behind it would hold workers and reach the files ever later. Main thread, except where noted.
class StatusWriter final : public SnapshotWriter {
public:
  /// Builds the document when a write is due; nothing when there is nothing to publish (the
  /// engine is gone).
  using Build = std::function<std::optional<TorvikStatus>()>;

  static constexpr std::chrono::milliseconds kCoalescing{800};

  /// Writes into `directory` the documents `build` gives. Creates nothing before the first write.
  /// The loop and the executor must outlive the writer.
  StatusWriter(Loop& loop, Executor& executor, std::filesystem::path directory, Build build);
  ~StatusWriter() override;
  StatusWriter(const StatusWriter&) = delete;
  StatusWriter& operator=(const StatusWriter&) = delete;

  /// Asks for a write with the writer's own build operation.
  void scheduleWrite() override;
  /// Asks for a write of what `build` gives when the wait ends; absorbed while one is pending.
  void schedule(Build build);
  /// Ends a pending wait at once: the document is built and written now.
  void writeWaitingNow() override;
  /// Told on the loop after every write attempt: nothing after a good or skipped write, else
  /// the error text. Not told when the build gave nothing.
  void setOnWrite(std::function<void(std::optional<std::string> error)> onWrite) override;

  /// True while a coalescing wait runs.
  bool isPending() const { return m_pending.has_value(); }
  const std::filesystem::path& directory() const { return m_directory; }

  /// Writes both files into the folder (made private first); the error text of the first step
  /// that failed, whose later steps are skipped. Any thread.
  static std::optional<std::string> write(const TorvikStatus& status, const std::filesystem::path& directory);
  /// The text of status.md.
  static std::string markdown(const TorvikStatus& status);
  /// Writes a file of our own atomically with mode 0600; the error text on failure. Any thread.
  static std::optional<std::string> writePrivate(std::string_view bytes, const std::filesystem::path& file);

private:
  void fire();
  /// Hands the document to a worker, which writes both files.
  void startWrite(TorvikStatus status);
  /// The write on its way has ended: the document that waited for it is written next.
  void written();

  Loop& m_loop;
  Executor& m_executor;
  const std::filesystem::path m_directory;
  const Build m_build;
  Build m_scheduled;
  std::optional<Loop::TimerId> m_pending;
  bool m_writing = false;                ///< a write is on its way to the files
  std::optional<TorvikStatus> m_waiting; ///< the newest document built during that write
  WriteOrder m_order;
  std::function<void(std::optional<std::string>)> m_onWrite;
  OwnerGuard m_owner; ///< last: outcomes of writes that end after the writer are dropped
};

} // namespace torvik

/*
 * Reports changes to watched paths through one non-blocking descriptor: add starts a watch,
 * descriptor gives what to wait on, and read drains what has queued.
 */
#pragma once

#include "platform/FileEventSource.h"
#include "platform/UniqueFd.h"

namespace torvik {

/// FileEventSource over one inotify instance.
class InotifyEventSource final : public FileEventSource {
public:
  InotifyEventSource();
  ~InotifyEventSource() override;
  InotifyEventSource(const InotifyEventSource&) = delete;
  InotifyEventSource& operator=(const InotifyEventSource&) = delete;

  int add(const std::filesystem::path& path, Kind kind) override;
  void remove(int watch) override;
  int descriptor() const override { return m_fd.get(); }
  std::vector<FileEvent> read() override;

private:
  // Invalid when inotify could not start; add then returns -1 and read an empty list.
  UniqueFd m_fd;
};

} // namespace torvik

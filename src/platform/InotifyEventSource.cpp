#include "platform/InotifyEventSource.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace torvik {

namespace {

// A file's content, size, times or link count changed, or the file went away.
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Entries came or went. Writes to files inside are not asked for: a home folder sees many.
constexpr uint32_t kFolderMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

InotifyEventSource::InotifyEventSource() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

InotifyEventSource::~InotifyEventSource() = default;

int InotifyEventSource::add(const std::filesystem::path& path, Kind kind) {
  if (!m_fd.valid()) {
    return -1;
  }
  // IN_MASK_ADD: when two targets are the same inode, the watch covers both masks.
  const uint32_t mask = (kind == Kind::file ? kFileMask : kFolderMask) | IN_MASK_ADD;
  return ::inotify_add_watch(m_fd.get(), path.c_str(), mask);
}

void InotifyEventSource::remove(int watch) {
  if (m_fd.valid() && watch >= 0) {
    ::inotify_rm_watch(m_fd.get(), watch);
  }
}

std::vector<FileEvent> InotifyEventSource::read() {
  std::vector<FileEvent> events;
  if (!m_fd.valid()) {
    return events;
  }
  alignas(inotify_event) char buffer[16 * 1024];
  while (true) {
    const ssize_t got = ::read(m_fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event header;
      std::memcpy(&header, buffer + offset, sizeof header);
      FileEvent event;
      event.watch = header.wd;
      if (header.len > 0) {
        const char* name = buffer + offset + sizeof(inotify_event);
        event.name.assign(name, ::strnlen(name, header.len));
      }
      event.overflow = (header.mask & IN_Q_OVERFLOW) != 0;
      event.gone = (header.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0;
      events.push_back(std::move(event));
      offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
    }
  }
  return events;
}

} // namespace torvik

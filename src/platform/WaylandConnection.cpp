/*
 * Opens a client connection to a compositor and runs its event loop against a deadline. A
 * descriptor from connectTo goes into open, which gives it to libwayland, and dispatchUntil then
 * sends requests and runs listeners until the caller's condition holds. Failures come back as
 * text, taken from errno or from the error libwayland has stored on the display.
 */
#include "platform/WaylandConnection.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

namespace torvik::WaylandConnection {
namespace {

/// Why the connection failed, once libwayland has marked it failed.
std::string failureOf(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error == EPROTO) {
    // Only a protocol error has these details; the interface can stay null, hence the check below.
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
    return "the compositor refused: error " + std::to_string(code) + " on " +
           (interface != nullptr ? std::string(interface->name) : std::string("an unknown object"));
  }
  if (error == EPIPE || error == ECONNRESET) {
    return "the compositor closed the connection";
  }
  if (error == EINVAL) {
    return "the compositor sent a malformed message";
  }
  return std::string("the compositor broke the connection: ") + std::strerror(error);
}

} // namespace

void Disconnect::operator()(wl_display* display) const {
  wl_display_disconnect(display);
}

Expected<UniqueFd, std::string> connectTo(const std::filesystem::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socket.native();
  // The terminating zero must fit as well: with Linux's 108-byte sun_path, the longest path
  // accepted is 107 bytes.
  if (path.size() >= sizeof address.sun_path) {
    return Unexpected("the compositor's socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    return Unexpected(std::string("cannot make a socket: ") + std::strerror(errno));
  }
  // A non-blocking Unix socket connects at once or fails, with EAGAIN when the queue is full, so
  // there is no connection in progress to wait for.
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Unexpected("cannot reach the compositor at " + path + ": " + std::strerror(errno));
  }
  return fd;
}

Expected<Display, std::string> open(UniqueFd fd) {
  // Ownership moves to libwayland, which closes the descriptor; keeping it in the UniqueFd would
  // close it twice.
  Display display(wl_display_connect_to_fd(fd.release()));
  if (!display) {
    return Unexpected(std::string("cannot talk to the compositor: ") + std::strerror(errno));
  }
  return display;
}

Expected<void, std::string>
dispatchUntil(wl_display* display, Clock::time_point until, const std::function<bool()>& done) {
  const int fd = wl_display_get_fd(display);
  // The condition is tested before the deadline, so an answer already handled counts even when
  // time has run out. Each successful prepare_read below must be paired with a read or a cancel on
  // every way out.
  while (!done()) {
    // A read may only start on an empty queue: events already read are handled first.
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) {
        return Unexpected(failureOf(display));
      }
      continue;
    }
    short wanted = POLLIN;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display);
        return Unexpected(failureOf(display));
      }
      // The compositor has not taken every request yet: wait until it can take more, too.
      wanted |= POLLOUT;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      wl_display_cancel_read(display);
      return Unexpected(std::string("the compositor did not answer in time"));
    }
    pollfd ready{fd, wanted, 0};
    // The cast above truncates, so one is added: 2.7 ms left becomes 2, and poll waits up to 3.
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
    if (polled < 0 && errno != EINTR) {
      // Saved first, because cancelling the read may change errno.
      const int error = errno;
      wl_display_cancel_read(display);
      return Unexpected(std::string("cannot wait for the compositor: ") + std::strerror(error));
    }
    // A timeout, a signal or mere room to write leaves nothing to read; the next turn flushes
    // again and checks the deadline. Errors and hang-ups go on to the read, which makes libwayland
    // record the failure.
    if (polled <= 0 || (ready.revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
      wl_display_cancel_read(display);
      continue;
    }
    // Reading only queues the events; dispatching them runs the listeners that can make `done`
    // true.
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      return Unexpected(failureOf(display));
    }
  }
  return {};
}

} // namespace torvik::WaylandConnection

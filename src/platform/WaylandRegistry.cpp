#include "platform/WaylandRegistry.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <wayland-client.h>

namespace torvik::WaylandRegistry {
namespace {

using Clock = std::chrono::steady_clock;

// A registry is a few dozen globals; more than this is no compositor we want to wait for.
constexpr size_t kMostGlobals = 4096;

/// What the round trip gathers: the globals announced before the compositor's answer to the sync.
struct RoundTrip {
  std::vector<std::string> names;
  bool done = false;
};

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  auto* trip = static_cast<RoundTrip*>(data);
  // Globals announced after the answer belong to a later state of the compositor.
  if (!trip->done && interface != nullptr) {
    trip->names.emplace_back(interface);
  }
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

void onSyncDone(void* data, wl_callback*, uint32_t) {
  static_cast<RoundTrip*>(data)->done = true;
}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};
const wl_callback_listener kSyncListener{onSyncDone};

struct DisplayClose {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDestroy {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct CallbackDestroy {
  void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
};
using Display = std::unique_ptr<wl_display, DisplayClose>;

/// Why the connection failed, once libwayland has marked it failed.
std::string failureOf(wl_display* display) {
  const int error = wl_display_get_error(display);
  if (error == EPROTO) {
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

/// Asks for the registry and a sync, and reads events until the sync's answer or the deadline.
/// Never blocks beyond the deadline: the descriptor is polled before every read.
Expected<std::vector<std::string>, std::string> roundTrip(wl_display* display, Clock::time_point until) {
  RoundTrip trip;
  const std::unique_ptr<wl_registry, RegistryDestroy> registry(wl_display_get_registry(display));
  const std::unique_ptr<wl_callback, CallbackDestroy> sync(wl_display_sync(display));
  if (!registry || !sync) {
    return Unexpected(std::string("cannot ask the compositor: ") + std::strerror(errno));
  }
  wl_registry_add_listener(registry.get(), &kRegistryListener, &trip);
  wl_callback_add_listener(sync.get(), &kSyncListener, &trip);
  const int fd = wl_display_get_fd(display);
  while (!trip.done) {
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
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
    if (polled < 0 && errno != EINTR) {
      const int error = errno;
      wl_display_cancel_read(display);
      return Unexpected(std::string("cannot wait for the compositor: ") + std::strerror(error));
    }
    if (polled <= 0 || (ready.revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      return Unexpected(failureOf(display));
    }
    if (trip.names.size() > kMostGlobals) {
      return Unexpected(std::string("the compositor's registry is too large"));
    }
  }
  return std::move(trip.names);
}

/// Talks to the compositor over `fd`, which the connection takes over (and closes).
Expected<std::vector<std::string>, std::string> globalsOn(UniqueFd fd, std::chrono::milliseconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  const Display display(wl_display_connect_to_fd(fd.release()));
  if (!display) {
    return Unexpected(std::string("cannot talk to the compositor: ") + std::strerror(errno));
  }
  return roundTrip(display.get(), until);
}

} // namespace

std::optional<std::filesystem::path> socketPath(std::string_view waylandDisplay,
                                                std::string_view runtimeDir) {
  const std::string_view name = waylandDisplay.empty() ? std::string_view("wayland-0") : waylandDisplay;
  if (name.front() == '/') {
    return std::filesystem::path(name);
  }
  if (runtimeDir.empty()) {
    return std::nullopt;
  }
  return std::filesystem::path(runtimeDir) / name;
}

Expected<std::vector<std::string>, std::string> globalsOver(int fd, std::chrono::milliseconds deadline) {
  UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!own.valid()) {
    return Unexpected(std::string("cannot use the compositor's connection: ") + std::strerror(errno));
  }
  return globalsOn(std::move(own), deadline);
}

Expected<std::vector<std::string>, std::string> globals(const std::filesystem::path& socket,
                                                        std::chrono::milliseconds deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socket.native();
  if (path.size() >= sizeof address.sun_path) {
    return Unexpected("the compositor's socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Not blocking: a compositor whose queue of new connections is full must not hold the start.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    return Unexpected(std::string("cannot make a socket: ") + std::strerror(errno));
  }
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Unexpected("cannot reach the compositor at " + path + ": " + std::strerror(errno));
  }
  return globalsOn(std::move(fd), deadline);
}

} // namespace torvik::WaylandRegistry

#include "platform/WaylandRegistry.h"

#include "platform/WaylandConnection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <wayland-client.h>

namespace torvik::WaylandRegistry {
namespace {

using WaylandConnection::Clock;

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

struct RegistryDestroy {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct CallbackDestroy {
  void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
};

/// Asks for the registry and a sync, and reads events until the sync's answer or the deadline.
Expected<std::vector<std::string>, std::string> roundTrip(wl_display* display, Clock::time_point until) {
  RoundTrip trip;
  const std::unique_ptr<wl_registry, RegistryDestroy> registry(wl_display_get_registry(display));
  const std::unique_ptr<wl_callback, CallbackDestroy> sync(wl_display_sync(display));
  if (!registry || !sync) {
    return Unexpected(std::string("cannot ask the compositor: ") + std::strerror(errno));
  }
  wl_registry_add_listener(registry.get(), &kRegistryListener, &trip);
  wl_callback_add_listener(sync.get(), &kSyncListener, &trip);
  const auto read = WaylandConnection::dispatchUntil(
      display, until, [&trip] { return trip.done || trip.names.size() > kMostGlobals; });
  if (!read) {
    return Unexpected(read.error());
  }
  if (trip.names.size() > kMostGlobals) {
    return Unexpected(std::string("the compositor's registry is too large"));
  }
  return std::move(trip.names);
}

/// Talks to the compositor over `fd`, which the connection takes over (and closes).
Expected<std::vector<std::string>, std::string> globalsOn(UniqueFd fd, std::chrono::milliseconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  auto display = WaylandConnection::open(std::move(fd));
  if (!display) {
    return Unexpected(display.error());
  }
  return roundTrip(display->get(), until);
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
  auto fd = WaylandConnection::connectTo(socket);
  if (!fd) {
    return Unexpected(fd.error());
  }
  return globalsOn(std::move(*fd), deadline);
}

} // namespace torvik::WaylandRegistry

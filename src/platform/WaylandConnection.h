#pragma once

#include "platform/Expected.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct wl_display;

/// A connection of our own to a Wayland compositor, apart from the toolkit's, for a few questions
/// asked and answered within a deadline (libwayland-client).
namespace torvik::WaylandConnection {

using Clock = std::chrono::steady_clock;

struct Disconnect {
  void operator()(wl_display* display) const;
};
using Display = std::unique_ptr<wl_display, Disconnect>;

/// A stream connected to the compositor's socket, without blocking: a compositor whose queue of
/// new connections is full must not hold the caller. Never taken from WAYLAND_SOCKET, which
/// belongs to the toolkit.
Expected<UniqueFd, std::string> connectTo(const std::filesystem::path& socket);

/// A display over `fd`, which it takes over (and closes).
Expected<Display, std::string> open(UniqueFd fd);

/// Sends what is asked and handles the compositor's events until `done` holds or the deadline
/// passes; never blocks beyond it: the descriptor is polled before every read. An error text when
/// the compositor broke the connection or did not answer in time.
Expected<void, std::string>
dispatchUntil(wl_display* display, Clock::time_point until, const std::function<bool()>& done);

} // namespace torvik::WaylandConnection

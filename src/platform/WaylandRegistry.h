#pragma once

#include "platform/Expected.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::WaylandRegistry {

/// The socket a Wayland client connects to: `waylandDisplay` (WAYLAND_DISPLAY) when it is a
/// path, else that name, or "wayland-0" when it is empty, in `runtimeDir` (XDG_RUNTIME_DIR); none
/// when a name needs a runtime folder that is not given.
std::optional<std::filesystem::path> socketPath(std::string_view waylandDisplay, std::string_view runtimeDir);

/// The interface names of the globals the compositor listening at `socket` announces ("wl_seat",
/// "xdg_wm_base", …), read with libwayland-client in one round trip on a connection of our own; an
/// error text when it cannot be reached, breaks the protocol, or has not answered within
/// `deadline`. The socket is connected without blocking and handed to libwayland, never taken
/// from WAYLAND_SOCKET, which belongs to the toolkit.
Expected<std::vector<std::string>, std::string> globals(const std::filesystem::path& socket,
                                                        std::chrono::milliseconds deadline);

/// The same over an open stream to a compositor (the descriptor stays the caller's: the
/// connection uses a copy of it).
Expected<std::vector<std::string>, std::string> globalsOver(int fd, std::chrono::milliseconds deadline);

} // namespace torvik::WaylandRegistry

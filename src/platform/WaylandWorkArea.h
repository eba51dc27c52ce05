#pragma once

#include "platform/Expected.h"

#include <chrono>
#include <filesystem>
#include <string>

/// The part of the screen a Wayland compositor leaves to windows, its own panels and docks left
/// out. No protocol tells a client where those are, and windows there cannot place themselves:
/// what a window must fit in is the size the compositor gives a maximized window. So a window is
/// made, asked to be maximized and never drawn (never shown), and the compositor's answer read:
/// the size it configures, else the bounds it advises (a compositor that maximizes nothing, such
/// as a tiling one, may still say those).
namespace torvik::WaylandWorkArea {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

/// The size, asked of the compositor listening at `socket` on a connection of our own; an error
/// text when it cannot be reached, breaks the protocol, gives no size, or has not answered within
/// `deadline`.
Expected<Size, std::string> size(const std::filesystem::path& socket, std::chrono::milliseconds deadline);

/// The same over an open stream to a compositor (the descriptor stays the caller's).
Expected<Size, std::string> sizeOver(int fd, std::chrono::milliseconds deadline);

} // namespace torvik::WaylandWorkArea

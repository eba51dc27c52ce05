#pragma once

#include "model/Hashing.h"
#include "platform/Date.h"

#include <string>

namespace torvik {

/// A server lost inside an open Claude Code session.
struct SessionDrop {
  std::string folder; ///< the session's folder
  Date at;

  bool operator==(const SessionDrop&) const = default;
  std::size_t hash() const { return hashing::all(folder, at.time_since_epoch().count()); }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::SessionDrop);

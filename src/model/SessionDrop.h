#pragma once

#include "model/Hashing.h"
#include "platform/Date.h"

#include <map>
#include <string>
#include <vector>

namespace torvik {

/// A server lost inside an open Claude Code session.
struct SessionDrop {
  std::string folder; ///< the session's folder
  Date at;

  bool operator==(const SessionDrop&) const = default;
  std::size_t hash() const { return hashing::all(folder, at.time_since_epoch().count()); }
};

/// Servers lost in open sessions, by normalized server name; each list newest first.
using SessionDropsByName = std::map<std::string, std::vector<SessionDrop>>;

} // namespace torvik

TORVIK_HASHABLE(torvik::SessionDrop);

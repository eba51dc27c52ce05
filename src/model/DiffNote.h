#pragma once

#include "model/Hashing.h"

#include <string>

namespace torvik {

/// One declaration's launch target in a "set up differently" finding.
struct DiffNote {
  std::string label;
  std::string target;

  bool operator==(const DiffNote&) const = default;
  std::size_t hash() const { return hashing::all(label, target); }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::DiffNote);

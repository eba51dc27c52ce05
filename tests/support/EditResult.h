#pragma once

// Editors' results as the tests compare them: the text, or nothing when the editor refused.

#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <optional>

namespace torvik::test {

/// The editor's result, or nothing when it refused (whatever it met).
template <class T> std::optional<T> accepted(const Expected<T, EditRefusal>& result) {
  return result ? std::optional<T>(*result) : std::nullopt;
}

} // namespace torvik::test

#pragma once

#include "platform/Expected.h"

#include <string>

namespace torvik {

/// The outcome of strictly decoding a shared JSON record: the value, or why the document was
/// refused (a human-readable description naming the bad key).
template <class T> using Decoded = Expected<T, std::string>;

} // namespace torvik

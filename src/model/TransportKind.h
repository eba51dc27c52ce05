#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// How a server is reached.
enum class TransportKind { stdio, http, sse };

/// "stdio", "http" or "sse".
std::string_view rawValue(TransportKind kind);
/// Reads exactly "stdio", "http" or "sse"; any other text gives nothing.
std::optional<TransportKind> transportKindFromRaw(std::string_view raw);

} // namespace torvik

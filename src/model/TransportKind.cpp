/*
 * Maps transport kinds to text and back; both functions must use the same spellings, or a written
 * kind wouldn't read back.
 */
#include "model/TransportKind.h"

namespace torvik {

std::string_view rawValue(TransportKind kind) {
  switch (kind) {
  case TransportKind::stdio:
    return "stdio";
  case TransportKind::http:
    return "http";
  case TransportKind::sse:
    return "sse";
  }
  // Reached only by a value outside the enumerators.
  return "stdio";
}

std::optional<TransportKind> transportKindFromRaw(std::string_view raw) {
  if (raw == "stdio") {
    return TransportKind::stdio;
  }
  if (raw == "http") {
    return TransportKind::http;
  }
  if (raw == "sse") {
    return TransportKind::sse;
  }
  return std::nullopt;
}

} // namespace torvik

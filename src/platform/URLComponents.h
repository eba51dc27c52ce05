#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// The parts of a URI reference after RFC 3986, each kept as written (percent-escapes intact),
/// so that rebuilding an unchanged value gives back the text it was parsed from.
///
/// The reading is lenient where strictness would only hide parts: characters outside the
/// RFC's sets (non-ASCII, "{", "|", a stray "%") are kept as they stand, and the authority's
/// user information ends at its last "@", as browsers read it. White space, control characters,
/// a malformed scheme and a port that is not all digits are refused.
struct URLComponents {
  /// One "&"-separated piece of the query, split at its first "="; texts as written.
  struct QueryItem {
    std::string name;
    std::optional<std::string> value; ///< absent when the piece has no "="

    bool operator==(const QueryItem&) const = default;
  };

  std::optional<std::string> scheme;   ///< without the ":"
  std::optional<std::string> user;     ///< user information before its first ":"
  std::optional<std::string> password; ///< user information after its first ":"
  std::optional<std::string> host;     ///< present exactly when there is an authority ("//"); may be empty
  std::optional<std::string> port;     ///< the digits after the host's ":" (may be empty)
  std::string path;
  std::optional<std::string> query;    ///< without the "?"
  std::optional<std::string> fragment; ///< without the "#"

  /// Splits a URI reference; nothing when the text cannot be one.
  static std::optional<URLComponents> parse(std::string_view text);

  /// The reference rebuilt from its parts.
  std::string text() const;

  /// The query's items in order; empty when there is no query or it is empty.
  std::vector<QueryItem> queryItems() const;
  /// Replaces the query with the items joined by "&" (no query at all for an empty list).
  void setQueryItems(const std::vector<QueryItem>& items);

  /// The port as a number, when there is one in the range of TCP ports.
  std::optional<uint16_t> portNumber() const;

  bool operator==(const URLComponents&) const = default;
};

/// Decodes every "%XX" escape; nothing when an escape is malformed or the bytes it gives are not
/// well-formed UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

} // namespace torvik

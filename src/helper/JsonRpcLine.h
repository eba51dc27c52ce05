#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvik::JsonRpcLine {

// JSON-RPC replies must echo a request's id as the same JSON value. The JSON reader holds a number
// that is not a 64-bit integer as a double, which would turn 12345678901234567890123 into
// 1.2345678901234568e+22 on the way back; for those ids the reply uses the text as received.

/// A parsed line (a top-level object or array) with the received text of each id that was read
/// as a floating-point number: `top` for the object's own id, `items` by index for a batch.
struct ParsedLine {
  nlohmann::json value;
  std::optional<std::string> top;
  std::map<std::size_t, std::string> items;
};

/// Strict parse of one line; nothing when it is not JSON or its top level is not an object or
/// an array.
std::optional<ParsedLine> parse(std::string_view line);

/// The id as reply text: the received text when there is one, else the compact encoding.
std::string idText(const nlohmann::json& id, const std::optional<std::string>& raw);

/// Compact encoding of one message object whose id member is written as `rawId` when given;
/// the object is changed (its id removed) when `rawId` is used.
std::string encodeMessage(nlohmann::json& message, const std::optional<std::string>& rawId);

/// Compact JSON text of a string.
std::string quoted(std::string_view text);

} // namespace torvik::JsonRpcLine

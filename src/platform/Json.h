#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::Json {

/// Serializes without ever throwing: invalid UTF-8 in strings becomes U+FFFD.
/// indent < 0 gives one compact line.
std::string dump(const nlohmann::json& value, int indent = -1);

/// Strict RFC 8259 parse of any JSON value (no comments, no trailing commas); nothing on error.
std::optional<nlohmann::json> parse(std::string_view text);

/// Strict parse that also requires an object or an array at the top level.
std::optional<nlohmann::json> parseContainer(std::string_view text);

/// Strict parse that requires an object at the top level.
std::optional<nlohmann::json> parseObject(std::string_view text);

/// Where a string of the text holds a \u escape of half a surrogate pair without its other half
/// ("\ud800" alone): the offsets of those escapes' backslashes, in order. JSON's grammar allows
/// them; nlohmann's reader refuses them, JavaScript's reads them.
std::vector<std::size_t> loneSurrogates(std::string_view text);

/// The text with each escape that `loneSurrogates` finds written as \uFFFD, of the same length
/// so that offsets and lines stay; nothing when it holds none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text);

/// As `parse`, but a lone half of a surrogate pair reads as U+FFFD, as the agents that read their
/// JSON with JavaScript take it once they encode the text as UTF-8 (a file name, an argument).
/// For other programs' files; torvik's own are read strictly.
std::optional<nlohmann::json> parseAsJavaScript(std::string_view text);

/// True when `parse(text)` certainly gives a value equal to `expected`, found without building
/// the document: the text is read as a stream and held against `expected` as it goes. False
/// when it differs, and also whenever the stream alone cannot vouch for it (the text is not
/// strict JSON, or an object repeats a key, of which the document keeps the last): a caller
/// that must know for sure then parses the text.
bool matches(std::string_view text, const nlohmann::json& expected);

/// Nesting deeper than this is refused by the parse functions above, so that hostile input
/// cannot exhaust the stack of a recursive reader later on.
inline constexpr int kMaxDepth = 512;

} // namespace torvik::Json

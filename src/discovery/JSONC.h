#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// JSON as editors write it, with comments and trailing commas.
namespace torvik::JSONC {

/// The text with "//" and "/* */" comments and trailing commas before "]" or "}" removed, so a
/// strict JSON reader accepts it. Strings are copied untouched; an unclosed block comment or a
/// final line comment removes the rest of the text.
std::string plainJSON(std::string_view text);

/// The top-level object or array of an agent's JSON config as the agents read it: as strict JSON
/// first, so that a valid text is never altered, else with comments and trailing commas taken
/// out; either way a lone half of a surrogate pair reads as U+FFFD (`Json::parseAsJavaScript`).
/// Nothing when it does not read so.
std::optional<nlohmann::json> container(std::string_view text);

} // namespace torvik::JSONC

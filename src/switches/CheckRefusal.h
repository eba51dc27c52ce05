#pragma once

#include "switches/EditRefusal.h"

#include <cstdint>
#include <optional>
#include <string_view>

/// Why a planned edit did not pass its check, as far as a strict reading of its format can tell,
/// so that the refusal says what to change. Read only once an edit has failed its check.
namespace torvik::CheckRefusal {

/// The formats of agents' configs.
enum class Format : std::uint8_t { json, toml, yaml };

/// What a strict reader refuses in the text before (a key written twice, a second document, what
/// the reader stops at), with its line; else where it stops reading the text after; else only
/// that the changed text would not read back as planned.
EditRefusal of(std::string_view before, std::string_view after, Format format);

/// That a text does not read as JSON, with the line where the reader stops: where it meets what it
/// does not take, or, when the text ends before the document does, its last line that holds
/// anything.
EditRefusal notJSON(std::string_view text);

/// The first key written a second time in one object of a JSON text (with the line of that second
/// one), or that the text does not read as JSON; nothing when neither is so.
std::optional<EditRefusal> jsonRefusal(std::string_view text);

/// Why a JSON text holds no object at its top: text that does not read as JSON (with the line
/// where reading stops), or a top level that is something else. Nothing when it holds an object.
std::optional<EditRefusal> objectRefusal(std::string_view text);

} // namespace torvik::CheckRefusal

#pragma once

// Steps the span editor's edits share, for its source files only.

#include "switches/JSONSpanEditor.h"

#include <string>
#include <string_view>

namespace torvik::JSONSpanEditor::detail {

/// The keys joined with ".".
std::string dotted(const Path& path);

/// `"key": valueText`.
std::string memberText(std::string_view key, std::string_view valueText);

/// The container of the kind at the path: `notJSON` when nothing was parsed, `missing` (the
/// dotted path) when the path leads elsewhere.
Expected<const JSONSpan*, EditError>
container(const std::optional<JSONSpan>& root, const Path& path, JSONSpan::Kind kind);
/// The same in a parsed tree: `missing` (the dotted path) when the path leads elsewhere.
Expected<const JSONSpan*, EditError> container(const JSONSpan& root, const Path& path, JSONSpan::Kind kind);

/// The text with the member added after `member` (on its own line when `member` begins one).
std::string insertAfter(std::string_view text, const JSONSpan::Member& member, std::string_view memberText);

/// The text with the member added before `member`.
std::string insertBefore(std::string_view text, const JSONSpan::Member& member, std::string_view memberText);

/// The text with an empty object or array replaced by one holding `inner`: on three lines when
/// the text has line feeds, else on one.
std::string fillEmpty(std::string_view text, const JSONSpan& container, std::string_view inner);

/// The text with the member added after the object's last member, or into the empty object.
std::string insertLast(std::string_view text, const JSONSpan& object, std::string_view memberText);

} // namespace torvik::JSONSpanEditor::detail

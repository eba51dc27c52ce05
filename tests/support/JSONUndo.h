#pragma once

// Switching a server off and on again undoes itself through the JSON span editor's opposite
// edits: a member or element added and taken away again gives back the text's bytes, and a member
// taken out (an entry parked outside its file) and put back next to the neighbours it had comes
// back in its place, with its value as written, and nothing outside its object changes.
//
// The documented differences: a container that was empty comes back as `{}` or `[]`, whatever
// blanks or comments stood inside it; a member put back has its key written plainly (`"\u00e9"`
// comes back as `"é"`, `"\/"` as `"/"`), comments and blanks next to it may move (those inside an
// object it was alone in go), and a comma that trailed it may go. Its readers see the same.
// Shared by the JSON span editor's fuzz target and its property test.

#include "support/JSONMeaning.h"
#include "switches/JSONSpanEditor.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace torvik::test {

/// True when every byte before `from` and from `to` on is the same in both texts.
inline bool
changedOnlyWithin(std::string_view before, std::string_view after, std::size_t from, std::size_t to) {
  std::size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  return before == after || (prefix >= from && before.size() - suffix <= to);
}

/// Whether each key of the object names one member. An object that holds a key twice has no one
/// place for a member's neighbours, so putting a member back is not checked there.
inline bool keysAreUnique(const JSONSpan& object) {
  for (const auto& member : object.members) {
    if (object.member(member.key) != &member) {
      return false;
    }
  }
  return true;
}

/// What breaks the round trip of a member or element added to `container` of `text` and taken
/// away again, giving `back` (nothing when taking it away failed); "" when it holds.
inline std::string
takenAwayFault(std::string_view text, const std::optional<std::string>& back, const JSONSpan& container) {
  if (!back) {
    return "taking the added member or element away failed";
  }
  const bool wasEmpty = container.isObject() ? container.members.empty() : container.elements.empty();
  if (!wasEmpty) {
    return *back == text ? "" : "the text came back as:\n" + *back;
  }
  if (!changedOnlyWithin(text, *back, codePointByte(text, container.start),
                         codePointByte(text, container.end))) {
    return "the emptied container's surroundings changed:\n" + *back;
  }
  if (!jsonMeaning(*back) || jsonMeaning(*back) != jsonMeaning(text)) {
    return "the emptied container came back meaning something else:\n" + *back;
  }
  return "";
}

/// What breaks the round trip of the member numbered `index` of `object` (at `path` in `text`),
/// taken out to leave `without` with its value written `valueText`, then put back between the
/// neighbours it had; "" when it holds, or when the object holds a key twice.
inline std::string putBackFault(std::string_view text,
                                const std::string& without,
                                const std::string& valueText,
                                const JSONSpan& object,
                                const JSONSpanEditor::Path& path,
                                std::size_t index) {
  if (!keysAreUnique(object)) {
    return "";
  }
  const auto& members = object.members;
  const std::optional<std::string> after = index > 0 ? std::optional(members[index - 1].key) : std::nullopt;
  const std::optional<std::string> before =
      index + 1 < members.size() ? std::optional(members[index + 1].key) : std::nullopt;
  const auto back = JSONSpanEditor::insertMember(without, path, members[index].key, valueText, after, before);
  if (!back) {
    return "putting the member back failed";
  }
  if (!changedOnlyWithin(text, *back, codePointByte(text, object.start), codePointByte(text, object.end))) {
    return "the text outside the member's object changed:\n" + *back;
  }
  if (!jsonMeaning(*back) || jsonMeaning(*back) != jsonMeaning(text)) {
    return "the member came back meaning something else:\n" + *back;
  }
  return "";
}

} // namespace torvik::test

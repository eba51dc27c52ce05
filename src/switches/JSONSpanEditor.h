#pragma once

#include "platform/Expected.h"
#include "switches/JSONSpan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Edits of agents' JSON files (comments and trailing commas allowed) that replace one stretch of
/// the text and keep every other byte: comments, blank lines, key order, indentation, line ends
/// and a byte-order mark. Each edit parses the whole text afresh and returns the whole new text.
/// Positions are code points of the text. Text that is not UTF-8 is not accepted.
namespace torvik::JSONSpanEditor {

/// A path of keys from the top-level value; empty for the top-level value itself.
using Path = std::vector<std::string>;

/// Why an edit could not be made. Callers word their own messages.
struct EditError {
  enum class Kind : unsigned char {
    missing,      ///< the path leads to no container of the needed kind, or the member is not there
    alreadyThere, ///< an insert found a member with the key
    notJSON       ///< the span parser does not accept the text
  };
  Kind kind = Kind::notJSON;
  std::string detail; ///< the dotted path of `missing`, the key of `alreadyThere`

  static EditError missing(std::string dottedPath) { return {Kind::missing, std::move(dottedPath)}; }
  static EditError alreadyThere(std::string key) { return {Kind::alreadyThere, std::move(key)}; }
  static EditError notJSON() { return {Kind::notJSON, {}}; }
  bool operator==(const EditError&) const = default;
};

/// The new text, or why the edit was not made.
using Edited = Expected<std::string, EditError>;

/// The result of removing a member: the new text and the removed value exactly as written.
struct Removal {
  std::string text;
  std::string valueText;

  bool operator==(const Removal&) const = default;
};

/// The span tree of the whole document, or nothing when the text is not accepted: one value
/// between trivia (whitespace, // and /* */ comments), at most 256 containers deep, after an
/// optional byte-order mark.
std::optional<JSONSpan> parse(std::string_view text);

/// The byte at which the text stops reading as one document for `parse`: where the reader met
/// what it does not take, or the end of the text when the document ends too soon; the start of
/// the first line that is not UTF-8. Nothing when the text is accepted.
std::optional<std::size_t> unreadFrom(std::string_view text);

/// The keys of the object at the path in document order (duplicates repeated); nothing when the
/// text is not accepted or the path leads to no object.
std::optional<std::vector<std::string>> memberKeys(std::string_view text, const Path& objectPath);

/// Adds `"key": valueText` after the object's last member (a comment or trailing comma after that
/// member ends up after the new one). `valueText` is inserted as given.
Edited
insertMember(std::string_view text, const Path& objectPath, std::string_view key, std::string_view valueText);

/// Adds the member next to its recorded neighbours: after the member `after` and before the
/// member `before` when both are found side by side, else next to whichever is found.
Edited insertMember(std::string_view text,
                    const Path& objectPath,
                    std::string_view key,
                    std::string_view valueText,
                    const std::optional<std::string>& after,
                    const std::optional<std::string>& before);

/// Removes the first member with the key, with its comma, keeping comments next to it.
Expected<Removal, EditError>
removeMember(std::string_view text, const Path& objectPath, std::string_view key);
/// The same, over the span tree `parse` made of `text`, so a caller that reads the tree first
/// parses the text once.
Expected<Removal, EditError>
removeMember(std::string_view text, const JSONSpan& root, const Path& objectPath, std::string_view key);

/// A member cut out with what stood around it, so that it can be put back byte for byte.
struct MemberCut {
  std::string text;      ///< the text without it
  std::string lead;      ///< what stood before its value: blank and comment lines above it, its key
  std::string valueText; ///< its value exactly as written
  /// What stood after its value: cut along its lines, what stood after its comma (after its value,
  /// when no comma followed it) to the end of its stretch.
  std::string trail;
  /// Absent when it was cut along its lines (`cutMemberLines`); else what the cut left between
  /// its neighbours, `lead` then running from the member before it (or the opening brace) and
  /// `trail` up to the member after it (or the closing brace).
  std::optional<std::string> left = std::nullopt;
  /// Cut along its lines: what stood between its value and its comma (`} ,`, `} /* x */ ,`);
  /// absent when no comma followed it, unless the caller knew what stood before the one it lost.
  std::optional<std::string> toComma = std::nullopt;
  /// Cut along its lines: the same of the member before it in the object, when there is one.
  std::optional<std::string> previousToComma = std::nullopt;

  bool operator==(const MemberCut&) const = default;
};

/// Removes the first member with the key together with the lines it stands on: from the line
/// after the previous member's comma (or after the object's opening line), so the blank and
/// comment lines just above it go with it, and a comment before its key on its line, to the end
/// of the line its comma ends on (its value's, for a last one without a comma), so a comment after
/// it goes too. Its comma goes with it, a last member's trailing comma too; a last member without
/// one takes the comma of the member before it, and only that comma: what stood between that
/// member's value and its comma stays. The cut can be put back between the same neighbours, in any
/// order with other such cuts, by `putMemberLines`. A last member that lost its comma that way
/// takes `lostComma`, what stood before that comma, where it still stands after its value.
/// Nothing when the member does not stand on lines of its own or on a line with its neighbours on
/// both sides, more than one comma parts it from a neighbour, or the comma it takes or takes away
/// stands on a later line than the value before it.
std::optional<MemberCut> cutMemberLines(std::string_view text,
                                        const JSONSpan& root,
                                        const Path& objectPath,
                                        std::string_view key,
                                        std::string_view lostComma = {});

/// Removes the first member with the key: along its lines where `cutMemberLines` can, else as
/// `removeMember` does, keeping what stood between its neighbours (`left`) for
/// `putMemberBetween`.
Expected<MemberCut, EditError> cutMember(std::string_view text,
                                         const JSONSpan& root,
                                         const Path& objectPath,
                                         std::string_view key,
                                         std::string_view lostComma = {});

/// A stretch cut by `cutMemberLines`, as `putMemberLines` puts it back.
struct MemberLines {
  std::string_view lead;
  std::string_view valueText;
  std::string_view toComma; ///< what stands between its value and its comma, where it takes one
  std::string_view trail;   ///< what stands after its comma (its value, without one) to the stretch's end
};

/// Where `putMemberLines` puts a stretch back, and what it needs to give back the commas there.
struct LinesPlace {
  std::optional<std::string> after;  ///< the member it goes after; absent: the opening brace
  std::optional<std::string> before; ///< the member it goes before; absent: the closing brace
  /// What stood between the value of `after` and its comma: where that member, last without a
  /// comma, gets it back.
  std::string_view afterToComma = {};
  /// Whether it takes a comma going into an object without members (a trailing comma).
  bool commaWhenAlone = false;
};

/// Puts lines cut by `cutMemberLines` back: before the member `before`, which `after` must
/// directly follow when given (or which must be the first member), at the start of its lines,
/// with its comma; without `before`, after the member `after`, which must be the last one (or
/// into an object without members when both are absent). Last, it takes a comma where the member
/// before it has one (a trailing comma), else goes without, and that member gets back its comma
/// after its `afterToComma`. Nothing when that place does not begin a line of its own (or, for a
/// stretch cut from a shared line, is not right past a comma), or `afterToComma` does not stand
/// after that member's value.
Edited putMemberLines(std::string_view text,
                      const Path& objectPath,
                      const MemberLines& lines,
                      const LinesPlace& place);
/// The same, over the span tree `parse` made of `text`.
Edited putMemberLines(std::string_view text,
                      const JSONSpan& root,
                      const Path& objectPath,
                      const MemberLines& lines,
                      const LinesPlace& place);

/// Puts a member cut with `left` back (`lead`, `valueText` and `trail` as cut): between the
/// members `after` and `before` (absent: the object's start or end), which must be neighbours,
/// where exactly `left` stands between them. Nothing anywhere else.
Edited putMemberBetween(std::string_view text,
                        const Path& objectPath,
                        std::string_view lead,
                        std::string_view valueText,
                        std::string_view trail,
                        std::string_view left,
                        const std::optional<std::string>& after,
                        const std::optional<std::string>& before);
/// The same, over the span tree `parse` made of `text`.
Edited putMemberBetween(std::string_view text,
                        const JSONSpan& root,
                        const Path& objectPath,
                        std::string_view lead,
                        std::string_view valueText,
                        std::string_view trail,
                        std::string_view left,
                        const std::optional<std::string>& after,
                        const std::optional<std::string>& before);

/// Replaces the value of the first member with the key, or inserts the member when it is absent.
Edited
setMember(std::string_view text, const Path& objectPath, std::string_view key, std::string_view valueText);

/// Adds an element after the array's last element.
Edited appendElement(std::string_view text, const Path& arrayPath, std::string_view elementText);

/// Removes the element at the (0-based) index with its comma.
Edited removeElement(std::string_view text, const Path& arrayPath, long index);

/// The text as a JSON string literal: quote, backslash and control characters escaped; slashes
/// and non-ASCII characters written as they are.
std::string quoted(std::string_view text);

/// One level of indentation as the file uses it: the leading spaces and tabs of the first
/// indented line after the first line; two spaces when there is none.
std::string indentUnit(std::string_view text);

/// The spaces and tabs before the position when only they stand between the start of its line
/// and the position; nothing when anything else does.
std::optional<std::string> lineIndent(std::string_view text, std::size_t position);

/// The spaces and tabs that begin the line holding the position.
std::string leadingWhitespace(std::string_view text, std::size_t position);

} // namespace torvik::JSONSpanEditor

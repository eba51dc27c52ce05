#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One parsed JSON value and where it stands in the text. Positions count Unicode code points
/// from the start of the text (a byte-order mark is code point 0), never bytes.
struct JSONSpan {
  enum class Kind : unsigned char {
    object, ///< a value in braces; `members` in document order, duplicates kept
    array,  ///< a value in square brackets; `elements` in document order
    string, ///< a value in double quotes; `text` is the decoded string
    other   ///< any other run of characters (numbers, true, false, null, or anything else)
  };
  struct Member;

  std::size_t start = 0; ///< the value's first code point (the `"`, `{` or `[` of it)
  std::size_t end = 0;   ///< just past the value's last code point
  Kind kind = Kind::other;
  std::vector<Member> members;    ///< object only
  std::vector<JSONSpan> elements; ///< array only
  std::string text;               ///< string only

  bool isObject() const { return kind == Kind::object; }
  bool isArray() const { return kind == Kind::array; }

  /// The first member with the key; nothing for a span that is not an object or lacks the key.
  const Member* member(std::string_view key) const;
  /// Follows the keys from this span, taking the first member with each key; nothing as soon as a
  /// step is not an object or has no such member. The span itself for no keys.
  const JSONSpan* value(const std::vector<std::string>& path) const;
};

/// One member of an object span.
struct JSONSpan::Member {
  std::string key;          ///< the decoded key
  std::size_t keyStart = 0; ///< the key's opening quote
  JSONSpan value;
};

} // namespace torvik

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvik::LenientJson {

// Peers' own JSON readers take more than strict JSON: nesting of any depth, a lone surrogate
// escape (which a JavaScript program writes whenever it cuts a string inside an emoji), numbers of
// any size, NaN, Infinity and -Infinity, control characters inside strings. The filter reads a
// line this way only when its strict reader refuses it. The reader keeps nothing of the value: it
// tells a handler what it meets, in text order, with byte offsets, so that each caller keeps only
// what it needs, and a line of any depth costs one byte per open container.

/// JSON's white space between tokens.
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// A value that is no container.
enum class Scalar : std::uint8_t { string, number, boolean, null };

/// What the reader meets. Offsets are bytes into the text.
class Handler {
public:
  virtual ~Handler() = default;
  /// A container opens; its bracket is at `start`.
  virtual void open(bool object, std::size_t start) = 0;
  /// The innermost open container closes; `end` is just past its bracket.
  virtual void close(std::size_t end) = 0;
  /// Whether the decoded text of the key (`key`) or string value about to be read is wanted.
  virtual bool wantsText(bool key) = 0;
  /// A member's key in the innermost object; `text` is empty unless it was wanted.
  virtual void key(std::string_view text) = 0;
  /// A value that is no container, at [start, end); `text` is a wanted string's decoded text
  /// (a lone surrogate reads as U+FFFD, as the readers that do not keep it read it).
  virtual void scalar(Scalar kind, std::size_t start, std::size_t end, std::string_view text) = 0;
};

/// Reads one value of any kind, with nothing but white space around it. False when the text is
/// not one such value (not JSON at all, a value cut short, more after it); the handler may have
/// been told of a part of it by then.
bool read(std::string_view text, Handler& handler);

} // namespace torvik::LenientJson

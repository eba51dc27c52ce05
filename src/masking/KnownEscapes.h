#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The escapes of the forms a program writes a text in, read one character at a time, and what of
// one a cut can leave; not for use outside SecretMask.
namespace torvik::SecretMask::detail {

/// One character as a reading meets it: its scalar, its bytes in the reading, and the stretch of
/// the original text it was read from.
struct ReadUnit {
  char32_t scalar = 0;
  bool valid = false;  ///< a well-formed scalar; a malformed byte is read as itself
  bool copied = false; ///< its bytes are the original's
  std::size_t from = 0;
  std::size_t to = 0;
  std::array<char, 4> bytes{};
  std::size_t length = 0;

  std::string_view text() const { return {bytes.data(), length}; }
};

/// Reads the character written at `at`; a malformed byte is read as itself.
void readWritten(std::string_view text, std::size_t at, ReadUnit& unit);
/// Reads a JSON string escape at `at` (a backslash): `\"`, `\\`, `\/`, the control letters and
/// `\uXXXX`, a surrogate pair as one character; false where none stands there.
bool readJSONEscape(std::string_view text, std::size_t at, ReadUnit& unit);
/// Reads a percent escape at `at`, with the escapes after it that complete a UTF-8 sequence.
bool readPercentEscape(std::string_view text, std::size_t at, ReadUnit& unit);
/// Reads an HTML or XML character reference at `at` (an ampersand).
bool readReference(std::string_view text, std::size_t at, ReadUnit& unit);

/// Whether a byte continues a UTF-8 sequence.
inline bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// The most bytes that a cut can leave between a piece of a value and the cut's mark.
inline constexpr std::size_t kLongestLeftByCut = 12;
/// Whether `between` can be what a cut left between the piece of a value before it and its mark:
/// a letter whose mark it took, the beginning of an escape ("\\u00", "%4", "&#x3"), a space of a
/// wrapped line.
bool isLeftBeforeCut(std::string_view between);
/// The same after the mark: the end of an escape ("00e4", "t;"), a line's indentation, a mark
/// whose letter it took.
bool isLeftAfterCut(std::string_view between);

} // namespace torvik::SecretMask::detail

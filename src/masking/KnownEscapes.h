#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The escapes of the forms a program writes a text in, read one character at a time; not for use
// outside SecretMask.
namespace torvik::SecretMask::detail {

/// One character as a reading meets it: its scalar, its bytes in the reading, and the stretch of
/// the original text it was read from. A named reference can stand for a character and its mark:
/// then the unit holds both, and `scalar` is the first.
struct ReadUnit {
  char32_t scalar = 0;
  bool valid = false;  ///< a well-formed scalar; a malformed byte is read as itself
  bool copied = false; ///< its bytes are the original's
  std::size_t scalars = 1;
  std::size_t from = 0;
  std::size_t to = 0;
  std::array<char, 8> bytes{};
  std::size_t length = 0;

  std::string_view text() const { return {bytes.data(), length}; }
};

/// The kinds of escape a reading reads, each a set of forms that one writer writes.
namespace Escapes {
/// Backslash escapes: JSON's (`\"`, `\/`, `\u00e4`), C's and the shell's (`\e`, `\$`, `\'`,
/// `\303`, `\xc3`), Python's (`\U0001f98a`).
inline constexpr unsigned backslash = 1;
/// Percent escapes (`%40`, `%C3%A4`).
inline constexpr unsigned percent = 2;
/// HTML and XML character references (`&lt;`, `&auml;`, `&#60;`, `&#x3c;`).
inline constexpr unsigned references = 4;
/// A single quote inside a shell's single quotes (`'\''`, `'"'"'`), where a backslash is itself.
inline constexpr unsigned quotes = 8;
inline constexpr unsigned all = backslash | percent | references | quotes;
} // namespace Escapes

/// How a backslash escape of a byte (`\xc3`, `\303`) is read.
enum class ByteEscapes {
  /// Those in a row that spell a UTF-8 sequence are its character, as a bytes literal writes a
  /// text; one that begins none is the character of its number (`\xe4` "ä").
  utf8,
  /// Each hexadecimal one is the character of its number, as Python's ascii() and YAML write
  /// U+0080 to U+00FF (`\xc3\xa4` "Ã¤").
  codePoints,
};

/// Makes the unit one character that stands for what it was read from, not a copy of it.
void setScalar(ReadUnit& unit, char32_t scalar);
/// Reads the character written at `at`; a malformed byte is read as itself.
void readWritten(std::string_view text, std::size_t at, ReadUnit& unit);
/// Reads a backslash escape at `at`, of any of the languages that write one: JSON's (`\"`, `\/`,
/// `\uXXXX`, a surrogate pair as one character), C's and the shell's (`\e`, `\$`, `\'`, `\303`,
/// `\xc3`), Python's (`\U0001f98a`); false where none stands there.
bool readBackslashEscape(std::string_view text, std::size_t at, ByteEscapes bytes, ReadUnit& unit);
/// Reads a percent escape at `at`, with the escapes after it that complete a UTF-8 sequence.
bool readPercentEscape(std::string_view text, std::size_t at, ReadUnit& unit);
/// Reads an HTML or XML character reference at `at` (an ampersand): numeric, or any of HTML's
/// names.
bool readReference(std::string_view text, std::size_t at, ReadUnit& unit);
/// Reads a single quote that a shell's single-quoted text writes at `at`: `'\''`, as `set -x`
/// writes it, or `'"'"'`.
bool readQuotedQuote(std::string_view text, std::size_t at, ReadUnit& unit);

/// Whether a text holds hexadecimal byte escapes that spell a UTF-8 character beyond ASCII, which
/// read otherwise as characters of their numbers.
bool holdsUTF8InByteEscapes(std::string_view text);

/// Whether a byte continues a UTF-8 sequence.
inline bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace torvik::SecretMask::detail

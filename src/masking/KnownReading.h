#pragma once

#include "masking/KnownEscapes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a text is read when known values are looked for in it; not for use outside SecretMask.
namespace torvik::SecretMask::detail {

/// The ways a text is read. Every reading takes the invisible characters and a terminal's control
/// sequences (colours: "\x1b[33m") out, reads each run of white space as one space and each
/// character with the marks after it in its composed form (NFC), so that a value matches however
/// a program spaced, marked, coloured or composed it.
struct Reading {
  /// The kinds of escape that are read as the characters they stand for (`Escapes`); none in the
  /// reading as written.
  unsigned escapes = 0;
  /// A run of white space that holds a line break reads as nothing: a program that breaks its
  /// output at a width breaks a value anywhere, and indents the rest.
  bool unwrapped = false;
  /// In a reading of percent escapes, a plus sign reads as a space, as a form or a query string
  /// writes one.
  bool plusIsSpace = false;
  /// In a reading of backslash escapes, how hexadecimal byte escapes are read.
  ByteEscapes bytes = ByteEscapes::utf8;
};

/// Bytes of a reading from `at` on: copied from `from` on in the original, or all read from the
/// original stretch [from, to).
struct ReadSegment {
  std::size_t at;
  std::size_t from;
  std::size_t to;
  bool copied;
};

/// A text read one way, kept beside the text it came from, so that a stretch of the reading names
/// the stretch of the text it reads: an escape, a run of white space or a character with its marks
/// is read from all of its bytes, and a stretch that holds part of one covers it whole.
class KnownReading {
public:
  KnownReading(std::string_view text, Reading reading);

  std::string_view text() const { return m_text; }

  /// The stretch of the original text that the stretch [begin, end) of the reading reads.
  std::pair<std::size_t, std::size_t> original(std::size_t begin, std::size_t end) const;

private:
  const ReadSegment& segmentOf(std::size_t at) const;

  std::string m_text;
  std::vector<ReadSegment> m_segments;
};

/// A value as it is matched: read as a text is, without decoding and with its line breaks spaces.
std::string readForm(std::string_view value);

/// The kinds of escape (of `among`) that the text holds: those whose reading differs from the text.
unsigned escapesHeld(std::string_view text, unsigned among = Escapes::all);
/// The kinds of escape whose first character the text holds: printed another way (a "\\" before
/// an "É" printed decomposed is "\\E" and a mark), it may hold an escape of that kind.
unsigned escapesBegun(std::string_view text);
/// Whether the text holds an escape of one of the kinds `among`.
bool holdsEscape(std::string_view text, unsigned among = Escapes::all);
/// Whether a decoded reading with a plus sign for a space differs from the decoded one.
inline bool holdsPlus(std::string_view text) {
  return text.find('+') != std::string_view::npos;
}

/// Whether the text holds a line break (LF, CR, VT, FF, NEL, U+2028, U+2029).
bool holdsLineBreak(std::string_view text);

} // namespace torvik::SecretMask::detail

/*
 * Checks JSON grammar with a stack of open containers and one expectation of what may come next.
 * `next` picks a token by its first byte, tests it against the expectation, lets the lexers find
 * its end, and only then moves the position. Opening and closing brackets change the stack depth,
 * and every accepted token sets the expectation for the one after it. The first refusal sets a
 * flag that is never cleared, after which `next` returns nothing. A saved state holds the live
 * frames and the expectation, which is enough to resume at a token boundary.
 */
#include "switches/JSONTokenizer.h"

#include "platform/Json.h"
#include "platform/Numbers.h"

#include <cstring>

namespace torvik {

namespace {

/// Longer numbers are not vouched for: the document parser refuses those that overflow a double.
constexpr std::size_t kLongestNumber = 300;

// Multiplying this by a byte value repeats that byte in all eight places of the word.
constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;

/// Nonzero when a byte of the word is zero (never zero when none is).
constexpr std::uint64_t anyZeroByte(std::uint64_t word) {
  // Subtracting one from a zero byte borrows and sets its high bit; `~word` drops bytes whose high
  // bit was set already. The borrow can also mark a 0x01 above a zero byte, so the result tells
  // whether there is a zero, not where.
  return (word - kByteOnes) & ~word & kByteHighs;
}

/// Nonzero when a byte of the eight could end or interrupt plain string text: a quote, a
/// backslash or a control character.
bool anyStringSpecial(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // The XOR turns the sought character into a zero byte. The last term finds bytes below 0x20:
  // 0x0A - 0x20 wraps to 0xEA, with the high bit set, while 0x41 gives 0x21. Bytes of 0x80 and
  // above, as in UTF-8 sequences, are masked out.
  return (anyZeroByte(word ^ (kByteOnes * '"')) | anyZeroByte(word ^ (kByteOnes * '\\')) |
          ((word - kByteOnes * 0x20) & ~word & kByteHighs)) != 0;
}

bool isSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigitByte(char c) {
  return c >= '0' && c <= '9';
}

/// The four hex digits of a \u escape at the offset; nothing when they are not there.
std::optional<unsigned> escapeUnit(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) {
    return std::nullopt;
  }
  unsigned unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = Numbers::hexDigitValue(text[i]);
    if (digit < 0) {
      return std::nullopt;
    }
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

} // namespace

// The bracket offsets are left out of the comparison, since equal structure may stand at different
// offsets in two texts.
bool JSONTokenizer::State::sameShape(const State& other) const {
  if (expect != other.expect || frames.size() != other.frames.size()) {
    return false;
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].object != other.frames[i].object) {
      return false;
    }
  }
  return true;
}

JSONTokenizer::JSONTokenizer(std::string_view text) : m_text(text) {
  // A byte-order mark is left to the document parser.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    m_failed = true;
  }
}

JSONTokenizer::JSONTokenizer(std::string_view text, std::size_t from, const State& state)
    : m_text(text), m_pos(from), m_frames(state.frames), m_depth(state.frames.size()),
      m_expect(state.expect) {
  if (from > text.size()) {
    m_failed = true;
  }
}

JSONTokenizer::State JSONTokenizer::state() const {
  return {std::vector<Frame>(m_frames.begin(), m_frames.begin() + static_cast<std::ptrdiff_t>(m_depth)),
          m_expect};
}

// One token cannot disturb the frames below the earlier depth: a close leaves its frame in place,
// and an open writes only above them.
JSONTokenizer::State JSONTokenizer::stateBeforeLast() const {
  return {std::vector<Frame>(m_frames.begin(), m_frames.begin() + static_cast<std::ptrdiff_t>(m_depthBefore)),
          m_expectBefore};
}

bool JSONTokenizer::fail() {
  m_failed = true;
  return false;
}

std::size_t JSONTokenizer::skipSpace() {
  while (m_pos < m_text.size() && isSpaceByte(m_text[m_pos])) {
    ++m_pos;
  }
  return m_pos;
}

// Starts on the opening quote and sets `end` just past the closing one, leaving m_pos to `next`.
// `at` never exceeds the size, so `size - at` cannot wrap; each longer step is taken only after
// its bytes were found present.
bool JSONTokenizer::lexString(std::size_t& end) {
  std::size_t at = m_pos + 1;
  const std::size_t size = m_text.size();
  while (true) {
    // Configs are mostly long strings: their plain text is passed over eight bytes at a time.
    while (size - at >= 8 && !anyStringSpecial(m_text.data() + at)) {
      at += 8;
    }
    if (at >= size) {
      return fail();
    }
    const char c = m_text[at];
    if (c == '"') {
      end = at + 1;
      return true;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      return fail();
    }
    // A plain byte near a special one, or in the last few bytes, is passed singly before the wide
    // scan is tried again.
    if (c != '\\') {
      ++at;
      continue;
    }
    if (at + 1 >= size) {
      return fail();
    }
    const char escape = m_text[at + 1];
    if (std::string_view("\"\\/bfnrt").find(escape) != std::string_view::npos) {
      at += 2;
      continue;
    }
    if (escape != 'u') {
      return fail();
    }
    const std::optional<unsigned> unit = escapeUnit(m_text, at + 2);
    if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) {
      return fail(); // not hex, or a low surrogate without its high half
    }
    at += 6;
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      const std::optional<unsigned> low = at + 1 < size && m_text[at] == '\\' && m_text[at + 1] == 'u'
                                              ? escapeUnit(m_text, at + 2)
                                              : std::nullopt;
      if (!low || *low < 0xDC00 || *low > 0xDFFF) {
        return fail();
      }
      at += 6;
    }
  }
}

bool JSONTokenizer::lexScalar(std::size_t& end) {
  const char first = m_text[m_pos];
  for (const std::string_view word :
       {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
    if (first == word[0]) {
      // Only the word itself is compared. In "truex" the token ends after "true", and the next
      // call refuses the x because no value may stand there.
      if (m_text.substr(m_pos, word.size()) != word) {
        return fail();
      }
      end = m_pos + word.size();
      return true;
    }
  }
  std::size_t at = m_pos;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < m_text.size() && isDigitByte(m_text[at])) {
      ++at;
    }
    return at - from;
  };
  if (m_text[at] == '-') {
    ++at;
  }
  // A leading zero ends the integer part, so "01" lexes as 0 and the 1 is then refused as a second
  // value.
  if (at < m_text.size() && m_text[at] == '0') {
    ++at;
  } else if (digits() == 0) {
    return fail();
  }
  if (at < m_text.size() && m_text[at] == '.') {
    ++at;
    if (digits() == 0) {
      return fail();
    }
  }
  if (at < m_text.size() && (m_text[at] == 'e' || m_text[at] == 'E')) {
    return fail();
  }
  if (at - m_pos > kLongestNumber) {
    return fail();
  }
  end = at;
  return true;
}

bool JSONTokenizer::open(bool object, std::size_t at) {
  if (m_depth >= static_cast<std::size_t>(Json::kMaxDepth)) {
    return fail();
  }
  // A slot left by a closed container is reused, so m_frames can be longer than the depth and its
  // size must not be taken for it.
  if (m_depth < m_frames.size()) {
    m_frames[m_depth] = {object, at};
  } else {
    m_frames.push_back({object, at});
  }
  ++m_depth;
  m_expect = object ? Expect::keyOrClose : Expect::valueOrClose;
  return true;
}

bool JSONTokenizer::close(bool object) {
  if (m_depth == 0 || m_frames[m_depth - 1].object != object) {
    return fail();
  }
  --m_depth;
  afterValue();
  return true;
}

void JSONTokenizer::afterValue() {
  m_expect = m_depth == 0 ? Expect::end : Expect::commaOrClose;
}

std::optional<JSONTokenizer::Token> JSONTokenizer::next() {
  if (m_failed) {
    return std::nullopt;
  }
  skipSpace();
  if (m_pos >= m_text.size()) {
    // Running out of text is an error unless the one top-level value is complete, so an empty text
    // fails too.
    if (m_expect != Expect::end) {
      fail();
    }
    return std::nullopt;
  }
  // Saved before the token changes anything, for stateBeforeLast.
  m_depthBefore = m_depth;
  m_expectBefore = m_expect;
  Token token;
  token.start = m_pos;
  token.end = m_pos + 1;
  // Taken before `open` pushes a frame, so an opening bracket is placed in the container around
  // it.
  token.container = container();
  const char c = m_text[m_pos];
  const bool inObject = m_depth > 0 && m_frames[m_depth - 1].object;
  const bool valueHere = m_expect == Expect::value || m_expect == Expect::valueOrClose;
  bool good = false;
  switch (c) {
  case '{':
  case '[':
    token.kind = c == '{' ? Kind::openObject : Kind::openArray;
    good = valueHere && open(c == '{', m_pos);
    break;
  case '}':
  case ']':
    token.kind = c == '}' ? Kind::closeObject : Kind::closeArray;
    // After a comma the expectation is `key` or `value`, neither of which allows a close, so
    // "[1,]" is refused.
    good = (m_expect == Expect::commaOrClose ||
            m_expect == (c == '}' ? Expect::keyOrClose : Expect::valueOrClose)) &&
           close(c == '}');
    if (good) {
      // The frame is gone now, so this names the outer container, matching the opening bracket.
      token.container = container();
    }
    break;
  case ':':
    token.kind = Kind::colon;
    good = m_expect == Expect::colon;
    // Set even when the colon is refused, since the failure flag keeps `next` from going on.
    m_expect = Expect::value;
    break;
  case ',':
    token.kind = Kind::comma;
    good = m_expect == Expect::commaOrClose;
    m_expect = inObject ? Expect::key : Expect::value;
    break;
  case '"':
    // The expectation alone tells a key from a string value; both are lexed alike.
    if (m_expect == Expect::key || m_expect == Expect::keyOrClose) {
      token.kind = Kind::key;
      good = lexString(token.end);
      m_expect = Expect::colon;
    } else {
      token.kind = Kind::string;
      good = valueHere && lexString(token.end);
      afterValue();
    }
    break;
  default:
    token.kind = Kind::scalar;
    good = valueHere && lexScalar(token.end);
    afterValue();
    break;
  }
  if (!good) {
    fail();
    return std::nullopt;
  }
  m_pos = token.end;
  return token;
}

} // namespace torvik

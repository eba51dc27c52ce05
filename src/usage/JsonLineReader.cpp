#include "usage/JsonLineReader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvik {

namespace {

// The bytes of a JSON string that need a closer look: the closing quote, an escape, a control
// character or the start of a multi-byte UTF-8 sequence. Returns the first, or `end`.
const char* skipPlain(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed comparison: bytes from 0x80 up count as negative, so below the space too.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, space));
    if (const int mask = _mm_movemask_epi8(special); mask != 0) {
      return at + __builtin_ctz(static_cast<unsigned>(mask));
    }
  }
#endif
  for (; at != end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
      return at;
    }
  }
  return end;
}

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

} // namespace

bool JsonLineReader::refill() {
  const std::string_view piece = m_line.next();
  m_at = piece.data();
  m_end = m_at + piece.size();
  return !piece.empty();
}
// Any JSON value, checked and passed over; `depth` is the nesting it would open.
bool JsonLineReader::value(int depth) {
  switch (peek()) {
  case '{':
    ++m_at;
    return members(depth, false, [&](std::string_view) { return value(depth + 1); });
  case '[':
    ++m_at;
    return elements(depth, [&] { return value(depth + 1); });
  case '"':
    ++m_at;
    return string(nullptr, 0);
  case 't':
    return literal("true");
  case 'f':
    return literal("false");
  case 'n':
    return literal("null");
  default:
    return number();
  }
}

bool JsonLineReader::literal(std::string_view word) {
  for (const char c : word) {
    if (get() != c) {
      return fail(Verdict::undecodable);
    }
  }
  return true;
}

// A number as JSON spells it. One with an exponent, or with so many digits that it might not
// fit a double, is left to the document parser, which refuses numbers that overflow.
bool JsonLineReader::number() {
  int c = peek();
  if (c == '-') {
    ++m_at;
    c = peek();
  }
  std::size_t digits = 0;
  if (c == '0') {
    ++m_at;
    c = peek();
  } else if (c >= '1' && c <= '9') {
    for (; isDigit(c); c = peek()) {
      ++m_at;
      ++digits;
    }
  } else {
    return fail(Verdict::undecodable);
  }
  if (c == '.') {
    ++m_at;
    c = peek();
    if (!isDigit(c)) {
      return fail(Verdict::undecodable);
    }
    for (; isDigit(c); c = peek()) {
      ++m_at;
    }
  }
  if (c == 'e' || c == 'E' || digits > 300) {
    return fail(Verdict::unsure);
  }
  return true;
}

// A string after its opening quote; its text goes to `kept` when given (up to `limit` bytes).
// Kept texts are names and words that never hold an escape: one is left to the document parser.
bool JsonLineReader::string(Kept* kept, std::size_t limit) {
  while (true) {
    if (m_at == m_end && !refill()) {
      return fail(Verdict::undecodable);
    }
    const char* start = m_at;
    m_at = skipPlain(m_at, m_end);
    if (kept != nullptr) {
      keep(*kept, std::string_view(start, static_cast<std::size_t>(m_at - start)), limit);
    }
    if (m_at == m_end) {
      continue;
    }
    const auto c = static_cast<unsigned char>(*m_at);
    if (c == '"') {
      ++m_at;
      return true;
    }
    if (c == '\\') {
      if (kept != nullptr) {
        return fail(Verdict::unsure);
      }
      ++m_at;
      if (!escape()) {
        return false;
      }
    } else if (c < 0x20) {
      return fail(Verdict::undecodable);
    } else if (!multiByte(kept, limit)) {
      return false;
    }
  }
}

void JsonLineReader::keep(Kept& kept, std::string_view bytes, std::size_t limit) {
  if (kept.truncated) {
    return;
  }
  if (bytes.size() > limit - kept.text.size()) {
    kept.truncated = true;
    kept.text.clear();
    return;
  }
  kept.text.append(bytes);
}

bool JsonLineReader::hex(int& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = get();
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  return true;
}

// An escape after its backslash; a high surrogate must be followed by an escaped low one.
bool JsonLineReader::escape() {
  switch (get()) {
  case '"':
  case '\\':
  case '/':
  case 'b':
  case 'f':
  case 'n':
  case 'r':
  case 't':
    return true;
  case 'u': {
    int unit = 0;
    if (!hex(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
      return fail(Verdict::undecodable);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int low = 0;
      if (get() != '\\' || get() != 'u' || !hex(low) || low < 0xDC00 || low > 0xDFFF) {
        return fail(Verdict::undecodable);
      }
    }
    return true;
  }
  default:
    return fail(Verdict::undecodable);
  }
}

// One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool JsonLineReader::multiByte(Kept* kept, std::size_t limit) {
  const int lead = get();
  int more = 0;
  int low = 0x80;
  int high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
  } else if (lead == 0xE0) {
    more = 2;
    low = 0xA0;
  } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
    more = 2;
  } else if (lead == 0xED) {
    more = 2;
    high = 0x9F;
  } else if (lead == 0xF0) {
    more = 3;
    low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    more = 3;
  } else if (lead == 0xF4) {
    more = 3;
    high = 0x8F;
  } else {
    return fail(Verdict::undecodable);
  }
  char sequence[4] = {static_cast<char>(lead)};
  for (int i = 1; i <= more; ++i) {
    const int c = get();
    if (c < low || c > high) {
      return fail(Verdict::undecodable);
    }
    sequence[i] = static_cast<char>(c);
    low = 0x80;
    high = 0xBF;
  }
  if (kept != nullptr) {
    keep(*kept, std::string_view(sequence, static_cast<std::size_t>(more) + 1), limit);
  }
  return true;
}

} // namespace torvik

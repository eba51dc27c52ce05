// Quote scanning and string decoding of the TOML server-table reader.

#include "formats/MCPServersTOMLText.h"

#include "formats/MCPServersTOML.h"
#include "platform/Numbers.h"
#include "platform/Unicode.h"

namespace torvik::MCPServersTOML {

namespace detail {

namespace {

// ASCII is settled first, so the Unicode lookup runs only from 0x80 up. Line breaks are not blanks
// here, which means `trim` leaves a CR or LF at either end in place.
bool isBlank(char32_t c) {
  return c == U' ' || c == U'\t' || (c >= 0x80 && Unicode::isSpaceSeparator(c));
}

// The single code point of a character, if it is one.
std::optional<char32_t> soleCodePoint(std::string_view character) {
  // A space followed by a combining mark is one character of two code points; it gives nothing
  // here and so does not count as blank.
  const auto points = Unicode::codePoints(character);
  return points.size() == 1 ? std::optional<char32_t>(points.front()) : std::nullopt;
}

bool isBlankCharacter(std::string_view character) {
  if (character.size() == 1) {
    return character[0] == ' ' || character[0] == '\t';
  }
  const auto point = soleCodePoint(character);
  return point && isBlank(*point);
}

int hexDigit(std::string_view character) {
  return character.size() == 1 ? Numbers::hexDigitValue(character[0]) : -1;
}

} // namespace

// `m_bounds` holds the start of each character plus the end of the text, so it has one entry more
// than there are characters and `size()` can subtract one. The text is viewed, not copied, and
// must outlive this object.
Characters::Characters(std::string_view text) : m_text(text) {
  bool simple = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // CR LF is the one ASCII pair that forms a single character, so it needs the Unicode
    // segmentation just as non-ASCII bytes do.
    if (byte >= 0x80 || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      simple = false;
      break;
    }
  }
  if (simple) {
    // ASCII without CR LF: every byte is one character.
    m_bounds.resize(text.size() + 1);
    // The `<=` also writes the end offset; an empty text gets the single bound 0 and size 0.
    for (std::size_t i = 0; i <= text.size(); ++i) {
      m_bounds[i] = i;
    }
  } else {
    m_bounds = Unicode::graphemeBoundaries(text);
  }
}

// Returns a view into the argument. A text of blanks only ends the first loop with `first == last`
// and gives an empty view.
std::string_view trim(std::string_view text) {
  const Characters chars(text);
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && isBlankCharacter(chars[first])) {
    ++first;
  }
  while (last > first && isBlankCharacter(chars[last - 1])) {
    --last;
  }
  return text.substr(chars.offset(first), chars.offset(last) - chars.offset(first));
}

std::optional<std::size_t> lastUnquotedIndex(char character, std::string_view text) {
  const Characters chars(text);
  std::optional<std::size_t> found;
  // The visitor never stops the walk, so each later match overwrites the one before and the last
  // one remains.
  forEachUnquoted(chars, [&](std::size_t i) {
    if (chars.is(i, character)) {
      found = chars.offset(i);
    }
    return true;
  });
  return found;
}

// The pieces are views into `text`. Split at commas, `a,'b,c',` gives `a`, `'b,c'` and an empty
// piece: the quoted comma is never visited, and the rest after the last separator is added even
// when empty.
std::vector<std::string_view> splitUnquoted(std::string_view text, char separator) {
  const Characters chars(text);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  forEachUnquoted(chars, [&](std::size_t i) {
    if (chars.is(i, separator)) {
      pieces.push_back(text.substr(start, chars.offset(i) - start));
      start = chars.offset(i) + 1;
    }
    return true;
  });
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string readString(const Characters& chars, std::size_t& index) {
  const char quote = chars[index].front();
  std::string out;
  ++index;
  while (index < chars.size()) {
    if (chars.is(index, quote)) {
      return out;
    }
    // Only double-quoted strings have escapes. A backslash that is the last character has nothing
    // to escape and is copied as text below.
    if (quote == '"' && chars.is(index, '\\') && index + 1 < chars.size()) {
      const std::string_view next = chars[index + 1];
      if (next == "n") {
        out += '\n';
      } else if (next == "t") {
        out += '\t';
      } else if (next == "r") {
        out += '\r';
      } else if (next == "b") {
        out += '\b';
      } else if (next == "f") {
        out += '\f';
      } else if (next == "u" || next == "U") {
        const std::size_t digits = next == "u" ? 4 : 8;
        const std::size_t first = index + 2;
        std::uint64_t value = 0;
        bool valid = first + digits <= chars.size();
        for (std::size_t d = 0; valid && d < digits; ++d) {
          const int digit = hexDigit(chars[first + d]);
          valid = digit >= 0;
          value = (value << 4) | static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
        }
        // Surrogates and values above 0x10FFFF are not Unicode scalar values and have no valid
        // UTF-8 form.
        if (valid && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
          out += Unicode::encode(static_cast<char32_t>(value));
          index = first + digits;
        } else {
          // Not an escape after all: keep the letter, read the would-be digits as text.
          out += next;
          index += 2;
        }
        // `index` has already moved past what was read, so the shared step of two below must be
        // skipped.
        continue;
      } else {
        // Covers `\"` and `\\` as well as unknown escapes: the backslash goes and the character
        // after it stays.
        out += next;
      }
      index += 2;
      continue;
    }
    out += chars[index];
    ++index;
  }
  return out;
}

namespace {

// The body of a multi-line string: a line break right after the opening quotes is dropped; in a
// basic string escapes are decoded, and a backslash that ends a line takes the line break and
// the blanks after it away.
std::string multiLineString(std::string_view body, bool basic) {
  if (body.starts_with("\r\n")) {
    body.remove_prefix(2);
  } else if (body.starts_with('\n')) {
    body.remove_prefix(1);
  }
  if (!basic) {
    return std::string(body);
  }
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string escaped; // the body as the inside of a one-line basic string
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Left bare, this quote would end the string early in `readString`. Quotes that already have a
    // backslash never get here, because the branch for escapes copies both bytes at once.
    if (body[i] == '"') {
      escaped += "\\\""; // a quote the closing three did not take
      continue;
    }
    if (body[i] != '\\') {
      escaped += body[i];
      continue;
    }
    // Blanks may stand between the backslash and the line break. In `a\`, line break, two spaces,
    // `b`, everything from the backslash up to `b` is dropped and the result is `ab`.
    std::size_t after = i + 1;
    while (after < body.size() && (body[after] == ' ' || body[after] == '\t')) {
      ++after;
    }
    if (after < body.size() && (body[after] == '\n' || body[after] == '\r')) {
      // A line-ending backslash: the line break and every blank up to the next text go.
      while (after < body.size() && isSpace(body[after])) {
        ++after;
      }
      // The loop's own increment then lands on the first character kept.
      i = after - 1;
    } else if (i + 1 < body.size()) {
      // Copying the pair whole keeps the second backslash of `\\` from starting an escape of its
      // own. A lone backslash at the very end matches neither branch and is dropped; copied, it
      // would escape the closing quote added below.
      escaped += body.substr(i, 2);
      ++i;
    }
  }
  // What is left decodes as the inside of a one-line basic string.
  const std::string quoted = "\"" + escaped + "\"";
  const Characters chars(quoted);
  std::size_t index = 0;
  return readString(chars, index);
}

} // namespace

// The caller must have seen three quotes at `index`; they are not checked again here.
std::string readMultiLineString(const Characters& chars, std::size_t& index) {
  const char quote = chars[index].front();
  const std::size_t from = index + 3;
  std::size_t i = from;
  while (i < chars.size()) {
    if (quote == '"' && chars.is(i, '\\')) {
      // An escaped quote cannot take part in the closing three. The step may pass the end, which
      // is why `index` is set to the size after the loop.
      i += 2;
      continue;
    }
    if (i + 2 < chars.size() && chars.is(i, quote) && chars.is(i + 1, quote) && chars.is(i + 2, quote)) {
      // Up to two quotes before the closing three belong to the string.
      std::size_t run = 3;
      while (run < 5 && i + run < chars.size() && chars.is(i + run, quote)) {
        ++run;
      }
      // The last three quotes of the run close the string and the others are text. For `"""a"""""`
      // the run is 5 and starts at character 4, so the body is characters 3 to 5, `a""`, and
      // `index` becomes 8.
      const std::size_t end = i + run - 3;
      index = i + run - 1;
      return multiLineString(chars.text(from, end), quote == '"');
    }
    ++i;
  }
  index = chars.size();
  return multiLineString(chars.text(std::min(from, chars.size()), chars.size()), quote == '"');
}

std::string unquote(std::string_view text) {
  const std::string_view value = trim(text);
  for (const std::string_view quotes : {std::string_view("\"\"\""), std::string_view("'''")}) {
    // Six is the least that holds separate opening and closing quotes; with fewer they would
    // overlap and `size() - 6` would wrap around.
    if (value.size() >= 6 && value.starts_with(quotes) && value.ends_with(quotes)) {
      return multiLineString(value.substr(3, value.size() - 6), quotes.front() == '"');
    }
  }
  const Characters chars(value);
  // A lone quote would otherwise count as both the opening and the closing one.
  if (chars.size() >= 2) {
    const std::size_t last = chars.size() - 1;
    if (chars.is(0, '\'') && chars.is(last, '\'')) {
      // Single-quoted text has no escapes, so it is cut out as it stands, backslashes included.
      return std::string(value.substr(1, chars.offset(last) - 1));
    }
    if (chars.is(0, '"') && chars.is(last, '"')) {
      std::size_t index = 0;
      return readString(chars, index);
    }
  }
  return std::string(value);
}

} // namespace detail

// `a = "x#y" # z` keeps `a = "x#y" ` with its last space, since the first "#" is inside quotes and
// is not visited.
std::string stripComment(std::string_view line) {
  const detail::Characters chars(line);
  std::size_t end = line.size();
  detail::forEachUnquoted(chars, [&](std::size_t i) {
    if (chars.is(i, '#')) {
      end = chars.offset(i);
      return false;
    }
    return true;
  });
  return std::string(line.substr(0, end));
}

// A positive result means an array is still open: `["a]", [1]` counts up to 2, down once, and
// gives 1. Surplus closing brackets make it negative.
long bracketDepth(std::string_view text) {
  const detail::Characters chars(text);
  long depth = 0;
  detail::forEachUnquoted(chars, [&](std::size_t i) {
    if (chars.is(i, '[')) {
      ++depth;
    } else if (chars.is(i, ']')) {
      --depth;
    }
    return true;
  });
  return depth;
}

std::vector<std::string> parseInlineArray(std::string_view text) {
  const detail::Characters chars(text);
  std::vector<std::string> items;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (!chars.is(i, '"') && !chars.is(i, '\'')) {
      continue;
    }
    const char quote = chars[i].front();
    // Two quotes with no third are an empty string, so `["", "a"]` takes `readString` for both
    // items. Either reader leaves `i` on the closing quote, and the loop's increment steps past
    // it; otherwise that quote would open another string.
    if (i + 2 < chars.size() && chars.is(i + 1, quote) && chars.is(i + 2, quote)) {
      items.push_back(detail::readMultiLineString(chars, i));
    } else {
      items.push_back(detail::readString(chars, i));
    }
  }
  return items;
}

// Tracks quotes itself because `forEachUnquoted` skips quoted characters, which are part of the
// key here. `a."b.c".d` gives `a`, `b.c` and `d`.
std::vector<std::string> splitKey(std::string_view dottedKey) {
  const detail::Characters chars(dottedKey);
  std::vector<std::string> parts;
  std::string part;
  char quote = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (quote) {
      if (chars.is(i, quote)) {
        quote = 0;
      } else {
        part += chars[i];
      }
    } else if (chars.is(i, '"') || chars.is(i, '\'')) {
      quote = chars[i].front();
    } else if (chars.is(i, '.')) {
      parts.emplace_back(detail::trim(part));
      part.clear();
    } else {
      part += chars[i];
    }
  }
  // No dot follows the last part, so it is added here; an empty key therefore gives one empty
  // part.
  parts.emplace_back(detail::trim(part));
  return parts;
}

// Stops at the first match. Looking for "=" in `"a=b" = 1` gives 6, past the quoted one.
std::optional<std::size_t> firstUnquotedIndex(char character, std::string_view text) {
  const detail::Characters chars(text);
  std::optional<std::size_t> found;
  detail::forEachUnquoted(chars, [&](std::size_t i) {
    if (chars.is(i, character)) {
      found = chars.offset(i);
      return false;
    }
    return true;
  });
  return found;
}

} // namespace torvik::MCPServersTOML

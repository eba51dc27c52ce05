/*
 * Trims blanks from UTF-8 text and takes the last component of a path. The trims return views into
 * the caller's text, which must outlive them, while lastPathComponent returns a copy. Blanks can
 * take several bytes, so trimBlanks and trimBlanksFront decode code points, where
 * trimSpacesAndTabs compares single bytes.
 */
#include "platform/Text.h"

#include "platform/Unicode.h"

namespace torvik::Text {

namespace {

struct Decoded {
  char32_t codePoint;
  std::size_t length;
};

// One code point at the index; a malformed sequence reads as one byte that is no blank.
Decoded decodeAt(std::string_view text, std::size_t index) {
  // The index must lie inside the text.
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (index + length > text.size()) {
    return {0xFFFD, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[index + i]);
    if ((byte & 0xC0) != 0x80) {
      return {0xFFFD, 1};
    }
    // Each following byte adds six bits: E2 80 83 goes from 0x2 to 0x80 to 0x2003, the em space.
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, length};
}

} // namespace

bool isBlank(char32_t c) {
  return c == U' ' || c == U'\t' || (c >= 0x80 && Unicode::isSpaceSeparator(c));
}

std::string_view trimBlanksFront(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Decoded d = decodeAt(text, start);
    if (!isBlank(d.codePoint)) {
      break;
    }
    start += d.length;
  }
  return text.substr(start);
}

std::string_view trimBlanks(std::string_view input) {
  const std::string_view text = trimBlanksFront(input);
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t begin = end - 1;
    // Steps back over at most three continuation bytes to find where the last code point starts.
    while (begin > 0 && end - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
      --begin;
    }
    const Decoded d = decodeAt(text, begin);
    // The decoded length must reach `end` exactly. With a space followed by a stray 0x80, the
    // space decodes to one byte of the two, so trimming stops there.
    if (begin + d.length != end || !isBlank(d.codePoint)) {
      break;
    }
    end = begin;
  }
  return text.substr(0, end);
}

std::string_view trimSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string lastPathComponent(std::string_view path) {
  // Stops at one character so that "//" becomes "/" and not empty; "/a/b//" becomes "/a/b" and
  // gives "b".
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  if (path == "/") {
    return "/";
  }
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace torvik::Text

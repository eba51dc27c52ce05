#include "model/UntrustedText.h"

#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::UntrustedText {

namespace {

bool isLineBreakOrControl(char32_t c) {
  // Category Cc holds LF, VT, FF, CR, NEL and tab; U+2028 and U+2029 are the other breaks.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

std::string oneLine(std::string_view text) {
  const auto bounds = Unicode::graphemeBoundaries(text);
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::string_view character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
    const auto scalars = Unicode::codePoints(character);
    if (std::any_of(scalars.begin(), scalars.end(), isLineBreakOrControl)) {
      line += ' ';
    } else {
      line.append(character);
    }
  }
  return line;
}

std::string withoutDirectionControls(std::string_view text) {
  // In UTF-8: U+061C is D8 9C; U+200E and U+200F are E2 80 8E/8F; U+202A to U+202E are
  // E2 80 AA to AE; U+2066 to U+2069 are E2 81 A6 to A9.
  const auto length = [text](std::size_t at) -> std::size_t {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(at) == 0xD8) {
      return at + 1 < text.size() && byte(at + 1) == 0x9C ? 2 : 0;
    }
    if (byte(at) != 0xE2 || at + 2 >= text.size()) {
      return 0;
    }
    const unsigned char second = byte(at + 1);
    const unsigned char third = byte(at + 2);
    const bool control =
        (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
        (second == 0x81 && third >= 0xA6 && third <= 0xA9);
    return control ? 3 : 0;
  };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::size_t skip = length(at); skip > 0) {
      out.append(text, copied, at - copied);
      at += skip - 1;
      copied = at + 1;
    }
  }
  if (copied == 0) {
    return std::string(text);
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

std::vector<std::string> fenced(std::string_view text, std::string_view indent, std::string_view label) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // The fence must outrun every backtick run inside, so the text cannot close it early.
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  const std::string prefix(indent);

  std::vector<std::string> lines;
  lines.push_back(prefix + std::string(label));
  lines.push_back(prefix + fence);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line feed right after a carriage return is one character with it, not a split point.
    if (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r')) {
      lines.push_back(prefix + std::string(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  lines.push_back(prefix + std::string(text.substr(start)));
  lines.push_back(prefix + fence);
  return lines;
}

} // namespace torvik::UntrustedText

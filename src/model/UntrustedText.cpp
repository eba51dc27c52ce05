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

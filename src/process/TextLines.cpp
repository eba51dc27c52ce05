#include "process/TextLines.h"

#include "platform/Text.h"

namespace torvik::TextLines {

namespace {

// Length of the newline sequence that starts at `at`, or 0.
std::size_t newlineLength(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c == '\r') {
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  }
  if (c == '\n' || c == '\v' || c == '\f') {
    return 1;
  }
  // U+0085 is C2 85; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
  if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
    return 2;
  }
  if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (third == 0xA8 || third == 0xA9) {
      return 3;
    }
  }
  return 0;
}

} // namespace

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t length = newlineLength(text, at); length > 0) {
      pieces.push_back(text.substr(begin, at - begin));
      at += length;
      begin = at;
    } else {
      ++at;
    }
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

} // namespace torvik::TextLines

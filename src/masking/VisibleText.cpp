#include "masking/VisibleText.h"

#include "masking/SecretMask.h"
#include "platform/Unicode.h"

#include <array>

namespace torvik::VisibleText {

namespace {

// The marks, in UTF-8. Each is drawn by the fonts a desktop has (no control picture is, in most).
constexpr std::string_view kLineBreak = "\u21B5"; // ↵
constexpr std::string_view kTab = "\u21E5";       // ⇥
constexpr std::string_view kOther = "\uFFFD";     // the replacement character

// A control character found at a place of the text: its length in bytes (0 where none begins)
// and its mark.
struct Control {
  std::size_t length = 0;
  std::string_view mark;
};

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// In UTF-8 the C1 controls are C2 80 to C2 9F (NEL is C2 85), and U+2028 and U+2029 are E2 80 A8
// and E2 80 A9.
Control controlAt(std::string_view text, std::size_t at) {
  const unsigned char lead = byteAt(text, at);
  if (lead < 0x20) {
    const bool lineBreak = lead == '\n' || lead == '\r' || lead == '\v' || lead == '\f';
    return {1, lineBreak ? kLineBreak : lead == '\t' ? kTab : kOther};
  }
  if (lead == 0x7F) {
    return {1, kOther};
  }
  if (lead == 0xC2 && at + 1 < text.size() && byteAt(text, at + 1) >= 0x80 && byteAt(text, at + 1) <= 0x9F) {
    return {2, byteAt(text, at + 1) == 0x85 ? kLineBreak : kOther};
  }
  if (lead == 0xE2 && at + 2 < text.size() && byteAt(text, at + 1) == 0x80 &&
      (byteAt(text, at + 2) == 0xA8 || byteAt(text, at + 2) == 0xA9)) {
    return {3, kLineBreak};
  }
  return {};
}

bool mayBeginControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0xC2 || byte == 0xE2;
}

// The text with its control characters shown as marks, but for line feeds and tabs where
// `keepLines` is set. A CR LF pair is one line break: one line feed kept, or one mark. A text
// without any control character comes back as it is.
std::string marked(std::string text, bool keepLines) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!mayBeginControl(byteAt(text, at))) {
      continue;
    }
    const Control control = controlAt(text, at);
    if (control.length == 0) {
      continue;
    }
    const char c = text[at];
    const bool pair = c == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
    if (keepLines && (c == '\t' || c == '\n' || pair)) {
      if (pair) {
        out.append(text, copied, at - copied);
        copied = at + 1; // the line feed after it is kept
      }
      continue;
    }
    out.append(text, copied, at - copied);
    out += control.mark;
    at += control.length - 1 + (pair ? 1 : 0);
    copied = at + 1;
  }
  if (copied == 0) {
    return text;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

// The length of the UTF-8 sequence its lead byte begins (1 for anything else).
std::size_t sequenceLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

void appendEscape(std::string& out, char32_t c) {
  constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out += kDigits[(c >> shift) & 0xF];
  }
}

} // namespace

std::string line(std::string_view text) {
  return marked(SecretMask::withoutInvisibles(text), false);
}

std::string lines(std::string_view text) {
  return marked(SecretMask::withoutInvisibles(text), true);
}

bool holdsControl(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (mayBeginControl(byteAt(text, at)) && controlAt(text, at).length > 0) {
      return true;
    }
  }
  return false;
}

std::string escapedInJSON(std::string_view json) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < json.size(); ++at) {
    const unsigned char lead = byteAt(json, at);
    // Every character in question begins with one of these bytes; the writer escaped the C0
    // controls already.
    if (lead != 0x7F && lead != 0xC2 && lead != 0xCD && lead != 0xD8 && (lead < 0xE1 || lead > 0xE3) &&
        lead != 0xEF && lead != 0xF0 && lead != 0xF3) {
      continue;
    }
    const std::size_t length = sequenceLength(lead);
    if (at + length > json.size()) {
      break;
    }
    const std::string_view character = json.substr(at, length);
    const bool control = controlAt(json, at).length == length;
    // Alone, a character that stays only beside others (a joiner, a variation selector, a tag of a
    // flag) goes too: escaped, the string is the same.
    if (!control && SecretMask::withoutInvisibles(character).size() == length) {
      continue;
    }
    const auto scalars = Unicode::codePoints(character);
    if (scalars.size() != 1 || scalars.front() == U'\uFFFD') {
      continue;
    }
    out.append(json, copied, at - copied);
    const char32_t c = scalars.front();
    if (c > 0xFFFF) {
      // JSON escapes a character beyond the first plane as its UTF-16 pair.
      appendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
      appendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      appendEscape(out, c);
    }
    at += length - 1;
    copied = at + 1;
  }
  if (copied == 0) {
    return std::string(json);
  }
  out.append(json, copied, std::string_view::npos);
  return out;
}

} // namespace torvik::VisibleText

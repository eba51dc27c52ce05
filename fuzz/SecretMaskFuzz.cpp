// Plants a known value, drawn from the input, in a server's words, with invisible characters put
// anywhere in it, its white space written another way and a second known value inside it; then
// cuts the text everywhere a shown text is cut: the handshake's 240 characters, the HTTP body's
// 120, the standard error's gap (at any byte, inside a character too) and its 240 characters, and
// a masked text cut to any length. No piece of three characters or more of the value may show, and
// no mask may be cut.
//
// The value may also be printed in a form a program writes it in: escaped for JSON, a URL or
// markup, composed the other way, or broken over lines at a width. Then no piece of five
// characters or more of the value, or of the value as written, may show.
//
// The value's characters and the words around it come from two alphabets that share nothing but
// white space, so that a piece of the value in what is shown can only have come from the value.
#include "masking/SecretMask.h"
#include "model/ProbeError.h"
#include "platform/Numbers.h"
#include "platform/Unicode.h"
#include "process/StderrText.h"
#include "support/PrintedForms.h"
#include "support/ValuePieces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace torvik;

class Input {
public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  /// The next byte; zero once the input is used up.
  std::size_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : (next() << 8 | next()) % bound; }
  template <typename T, std::size_t N> const T& pick(const std::array<T, N>& options) {
    return options[below(N)];
  }

private:
  const uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// What a value is made of: no lower-case letter, which the words around it use.
constexpr std::array<std::string_view, 24> kValueCharacters = {
    "A", "K", "Q", "V", "Z",      "0",      "4",      "7",      "9",          "-",       "_", ".",
    "@", "/", "+", "=", "\u00c9", "\u03a9", "\u043a", "\u05e9", "\U0001F98A", "E\u0301", " ", "\n"};
constexpr std::array<std::string_view, 8> kSpaces = {" ",  "\t",     "\n",   "\r\n",
                                                     "  ", "\u00a0", " \n ", "\u2028"};
constexpr std::array<std::string_view, 16> kInvisible = {
    "\u200e", "\u200f", "\u061c", "\u202a", "\u202b", "\u202c", "\u202d", "\u202e",
    "\u2066", "\u2067", "\u2068", "\u2069", "\u200b", "\u200c", "\u200d", "\ufeff"};
// The words around the value: nothing the value is made of, nothing that reads as an error line or
// a stack frame (which would pick other lines of standard error), nothing with the shape of a URL.
constexpr std::array<std::string_view, 4> kSpacesOnALine = {" ", "\t", "  ", "\u00a0"};
constexpr std::array<std::string_view, 4> kWraps = {"\n", "\n    ", "\r\n  ", " \n\t"};
constexpr std::array<std::string_view, 8> kWords = {"why", "wyx", "zz", "xyz", "w", "\u2026", "yy\n", "x \n"};

// The forms a program prints a value in, each written character by character.
enum class Form {
  printed,
  json,
  jsonEvery,
  percentPlus,
  percent,
  markup,
  markupHex,
  otherComposition,
  count
};

using test::printed::hex;

std::string jsonEscaped(std::string_view text, bool every) {
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    if (c == '"' || c == '\\' || c == '/') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n' && !every) {
      out += "\\n";
    } else if (c > 0xFFFF) {
      const char32_t offset = c - 0x10000;
      out +=
          "\\u" + hex(0xD800 + (offset >> 10), 4, every) + "\\u" + hex(0xDC00 + (offset & 0x3FF), 4, every);
    } else if (c >= 0x80 || c < 0x20 || every) {
      out += "\\u" + hex(c, 4, every);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string percentEncoded(std::string_view text, bool plus) {
  std::string out;
  for (const char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ' && plus) {
      out += '+';
    } else {
      out += "%" + hex(static_cast<unsigned char>(c), 2, plus);
    }
  }
  return out;
}

std::string markupEscaped(std::string_view text, bool hexEverything) {
  return test::printed::markupEscaped(text, hexEverything, true);
}

// One character of the printed value in a form.
std::string written(std::string_view character, Form form) {
  switch (form) {
  case Form::json:
    return jsonEscaped(character, false);
  case Form::jsonEvery:
    return jsonEscaped(character, true);
  case Form::percentPlus:
    return percentEncoded(character, true);
  case Form::percent:
    return percentEncoded(character, false);
  case Form::markup:
    return markupEscaped(character, false);
  case Form::markupHex:
    return markupEscaped(character, true);
  case Form::otherComposition:
    return character == "\u00c9" ? "E\u0301" : character == "E\u0301" ? "\u00c9" : std::string(character);
  default:
    return std::string(character);
  }
}

std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> out;
  for (const char32_t c : Unicode::codePoints(text)) {
    out.push_back(Unicode::encode(c));
  }
  return out;
}

std::string words(Input& input, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += input.pick(kWords);
    out += ' ';
  }
  return out;
}

[[noreturn]] void fail(const char* where, const std::string& value, const std::string& shown) {
  std::fprintf(stderr, "%s: a piece of \"%s\" or a cut mask shows in \"%s\"\n", where, value.c_str(),
               shown.c_str());
  std::abort();
}

long hexNumber(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) {
    return -1;
  }
  long value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int digit = Numbers::hexDigitValue(text[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// A shown text as a reader of the form reads it: its escapes decoded, composed.
std::string decodedAs(std::string_view shown, Form form) {
  std::string out;
  for (std::size_t at = 0; at < shown.size();) {
    const char c = shown[at];
    if ((form == Form::json || form == Form::jsonEvery) && c == '\\' && at + 1 < shown.size()) {
      const char e = shown[at + 1];
      if (e == 'u' && hexNumber(shown, at + 2, 4) >= 0) {
        long scalar = hexNumber(shown, at + 2, 4);
        at += 6;
        if (scalar >= 0xD800 && scalar <= 0xDBFF && shown.substr(at, 2) == "\\u" &&
            hexNumber(shown, at + 2, 4) >= 0xDC00) {
          scalar = 0x10000 + ((scalar - 0xD800) << 10) + (hexNumber(shown, at + 2, 4) - 0xDC00);
          at += 6;
        }
        out += Unicode::encode(static_cast<char32_t>(scalar));
        continue;
      }
      const std::string_view from = "\"\\/nrt";
      const std::string_view to = "\"\\/\n\r\t";
      if (const auto which = from.find(e); which != std::string_view::npos) {
        out += to[which];
        at += 2;
        continue;
      }
    }
    if ((form == Form::percent || form == Form::percentPlus) && c == '%' &&
        hexNumber(shown, at + 1, 2) >= 0) {
      out += static_cast<char>(hexNumber(shown, at + 1, 2));
      at += 3;
      continue;
    }
    if (form == Form::percentPlus && c == '+') {
      out += ' ';
      ++at;
      continue;
    }
    if ((form == Form::markup || form == Form::markupHex) && c == '&') {
      const auto semicolon = shown.find(';', at);
      const std::string_view name =
          semicolon == std::string_view::npos ? std::string_view() : shown.substr(at + 1, semicolon - at - 1);
      constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kNames = {
          {{"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}}};
      std::string character;
      for (const auto& [known, text] : kNames) {
        character = name == known ? std::string(text) : character;
      }
      long scalar = -1;
      if (name.size() > 2 && name.size() < 10 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X')) {
        scalar = hexNumber(name, 2, name.size() - 2);
      } else if (name.size() > 1 && name.size() < 10 && name[0] == '#') {
        scalar = std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
      }
      if (scalar > 0 && scalar <= 0x10FFFF) {
        character = Unicode::encode(static_cast<char32_t>(scalar));
      }
      if (!character.empty()) {
        out += character;
        at = semicolon + 1;
        continue;
      }
    }
    out += c;
    ++at;
  }
  return Unicode::nfc(out);
}

// The text with every run of white space that holds a line break taken out: wrapped lines joined.
std::string unwrapped(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at;
    bool lineBreak = false;
    while (end < text.size() && (text[end] == ' ' || (text[end] >= '\t' && text[end] <= '\r'))) {
      lineBreak = lineBreak || (text[end] >= '\n' && text[end] <= '\r');
      ++end;
    }
    if (end > at) {
      out += lineBreak ? std::string_view() : text.substr(at, end - at);
      at = end;
      continue;
    }
    out += text[at++];
  }
  return out;
}

// The value as the entry holds it, and the form the server wrote it in.
struct Planted {
  std::string value;
  Form form = Form::printed;
  bool wrapped = false;
};

void check(const char* where, const Planted& planted, const std::string& shown) {
  bool pieceShown = false;
  if (planted.form == Form::printed && !planted.wrapped) {
    pieceShown = test::pieceShown(shown, planted.value).has_value();
  } else {
    // As a reader of the form reads what is shown, and with its wrapped lines joined.
    const std::string value = Unicode::nfc(planted.value);
    const std::string decoded = decodedAs(shown, planted.form);
    pieceShown = test::pieceShown(decoded, value, 5) || test::pieceShown(unwrapped(decoded), value, 5);
  }
  if (pieceShown || test::holdsCutMask(shown)) {
    fail(where, planted.value, shown);
  }
}

// Standard error's reason is picked from the text masked as a whole: no piece may show there. The
// reason itself joins the lines it picks with a space, which may set the short pieces that two
// lines end and begin with side by side; it must cut no mask.
void checkReason(const char* where,
                 const Planted& planted,
                 const std::string& text,
                 const std::vector<std::string>& known) {
  check(where, planted, SecretMask::scrub(text, known));
  const std::string reason = StderrText::reason(text, 2, 240, known);
  if (test::holdsCutMask(reason)) {
    fail(where, planted.value, reason);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);

  // The value as the entry holds it: six characters or more, no white space at its ends.
  std::string value;
  const std::size_t length = 6 + input.below(30);
  for (std::size_t i = 0; i < length; ++i) {
    value += input.pick(kValueCharacters);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\n')) {
    value.pop_back();
  }
  while (!value.empty() && (value.front() == ' ' || value.front() == '\n')) {
    value.erase(0, 1);
  }
  std::vector<std::string> known = {value};
  // Sometimes a second value inside the first, which must not leave the rest of the first shown.
  const std::vector<std::string> valueCharacters = characters(value);
  if (valueCharacters.size() >= 8 && input.next() % 2 == 0) {
    const std::size_t begin = input.below(valueCharacters.size() - 6);
    std::string inner;
    for (std::size_t i = begin; i < begin + 6 + input.below(valueCharacters.size() - begin - 6); ++i) {
      inner += valueCharacters[i];
    }
    known.insert(known.begin(), inner);
  }
  // A value that does not mask itself whole is not used as a known value at all (too short, a
  // number): nothing is promised for it.
  if (SecretMask::maskKnown(value, {value}) != SecretMask::dots) {
    return 0;
  }

  // The value as the server prints it: its white space written another way, invisible characters
  // anywhere. A server that breaks its lines at a width keeps the value's own white space on the
  // line: a line break read as nothing and one read as a space are not told apart within one value.
  const bool wrapped = input.next() % 4 == 0;
  std::vector<std::string> printed;
  for (const std::string& character : valueCharacters) {
    const bool space = character == " " || character == "\n";
    printed.push_back(!space ? character
                             : std::string(wrapped ? input.pick(kSpacesOnALine) : input.pick(kSpaces)));
  }
  // The form it is written in, each character escaped on its own. An escaped invisible character
  // before or after the value would stay as a text of its own: in a form, marks go inside.
  const auto form = static_cast<Form>(input.below(static_cast<std::size_t>(Form::count)));
  for (std::size_t marks = input.below(5); marks > 0; --marks) {
    const std::size_t at =
        form == Form::printed ? input.below(printed.size() + 1) : 1 + input.below(printed.size() - 1);
    printed.insert(printed.begin() + static_cast<std::ptrdiff_t>(at), std::string(input.pick(kInvisible)));
  }
  // Sometimes broken over two lines at a width, the second indented.
  const std::size_t wrapAt = wrapped ? 1 + input.below(printed.size()) : 0;
  const std::string_view wrap = input.pick(kWraps);
  std::string shownValue;
  for (std::size_t i = 0; i < printed.size(); ++i) {
    if (i == wrapAt) {
      shownValue += wrap;
    }
    shownValue += written(printed[i], form);
  }
  const Planted planted{value, form, wrapped};

  // The words before and after it, and where the cuts fall.
  std::string before = words(input, input.below(80));
  const std::string after = " " + words(input, input.below(8));
  const std::size_t gap = input.below(shownValue.size() + 1);
  const std::size_t limit = input.below(400);

  // Put the value across the quotes' ends: the words before it run to about their length.
  const std::string near240 = std::string(220 + input.below(30), 'w') + " ";
  const std::string near120 = std::string(100 + input.below(30), 'w') + " ";

  const std::string handshake =
      ProbeError::handshakeRejected(near240 + shownValue + after).message(known).substr(20);
  check("handshake quote", planted, handshake);
  const std::string body = ProbeError::httpError(502, near120 + shownValue + after).message(known).substr(10);
  check("HTTP body quote", planted, body);

  const std::string acrossGap =
      StderrText::joined(before + shownValue.substr(0, gap), shownValue.substr(gap) + after, true);
  checkReason("standard error's gap", planted, acrossGap, known);
  check("standard error's end", planted,
        StderrText::reason(near240 + shownValue + after + "\n", 2, 240, known));

  before += shownValue + after;
  check("a masked text cut to a length", planted, SecretMask::cut(SecretMask::scrub(before, known), limit));
  // Names the text may show as they are (a server's tools) never let a known value through: not
  // one that is the value, holds it, or stands beside it.
  std::string word = words(input, 1);
  word.pop_back();
  const std::vector<std::string> names = {value, "tool_" + value, word};
  check("a text that names tools", planted, SecretMask::scrub(before, known, names));
  return 0;
}

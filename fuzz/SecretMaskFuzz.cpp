// Plants a known value, drawn from the input, in a server's words, with invisible characters put
// anywhere in it, its white space written another way and a second known value inside it; then
// cuts the text everywhere a shown text is cut: the handshake's 240 characters, the HTTP body's
// 120, the standard error's gap (at any byte, inside a character too) and its 240 characters, and
// a masked text cut to any length. No piece of three characters or more of the value may show, and
// no mask may be cut.
//
// The entry may hold the value's line breaks escaped, as "\n", where the server prints real ones.
// The value may also be printed in a form a program writes it in: escaped for JSON, a URL or
// markup (once or twice), in the escapes of C, Python, YAML or a shell's quotes, composed the
// other way, coloured by a terminal's control sequences, or broken over lines at a width. Then no
// piece of five characters or more of the value, as a reader of the form reads what is shown, may
// show.
//
// The value's characters and the words around it come from two alphabets that share nothing but
// white space, so that a piece of the value in what is shown can only have come from the value.
#include "PrintedFormReaders.h"
#include "masking/SecretMask.h"
#include "model/ProbeError.h"
#include "platform/Unicode.h"
#include "process/StderrText.h"
#include "support/PrintedForms.h"
#include "support/ValuePieces.h"

#include <algorithm>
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
using fuzz::backslashDecoded;
using fuzz::jsonDecoded;
using fuzz::markupDecoded;
using fuzz::percentDecoded;
using fuzz::replaced;
using fuzz::withoutControlSequences;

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

// What a value is made of: no ASCII lower-case letter, which the words around it use. "ß°" and
// "É°" are written by Python's ascii() as byte escapes that also spell UTF-8.
constexpr std::array<std::string_view, 32> kValueCharacters = {
    "A",      "K",      "Q",      "V",      "Z",      "0",          "4",       "7",  "9",  "-",     "_",
    ".",      "@",      "/",      "+",      "=",      "'",          "$",       "\\", "%",  "&",     "\"",
    "\u00c9", "\u00df", "\u00b0", "\u03a9", "\u043a", "\U0001F98A", "E\u0301", " ",  "\n", "\u05e9"};
constexpr std::array<std::string_view, 8> kSpaces = {" ",  "\t",     "\n",   "\r\n",
                                                     "  ", "\u00a0", " \n ", "\u2028"};
// Characters that draw nothing: the direction controls, the zero-width ones, a tag and the tag
// that ends a run of them, an interlinear annotation, the grapheme joiner, the Mongolian vowel
// separator, Hangul fillers, a soft hyphen, an invisible operator and stray variation selectors.
constexpr std::array<std::string_view, 28> kInvisible = {
    "\u200e", "\u200f", "\u061c",     "\u202a",     "\u202b", "\u202c", "\u202d",
    "\u202e", "\u2066", "\u2067",     "\u2068",     "\u2069", "\u200b", "\u200c",
    "\u200d", "\ufeff", "\U000E0041", "\U000E007F", "\ufff9", "\ufffb", "\u034f",
    "\u180e", "\u3164", "\u115f",     "\u00ad",     "\u2063", "\ufe0f", "\U000E0100"};
// The words around the value: nothing the value is made of, nothing that reads as an error line or
// a stack frame (which would pick other lines of standard error), nothing with the shape of a URL.
constexpr std::array<std::string_view, 4> kSpacesOnALine = {" ", "\t", "  ", "\u00a0"};
constexpr std::array<std::string_view, 4> kWraps = {"\n", "\n    ", "\r\n  ", " \n\t"};
constexpr std::array<std::string_view, 8> kWords = {"why", "wyx", "zz", "xyz", "w", "\u2026", "yy\n", "x \n"};
// Colour codes that a program writes inside a value, and the one that ends a line's colour.
constexpr std::array<std::string_view, 7> kColours = {"\x1b[0m", "\x1b[1m",        "\x1b[22m", "\x1b[33m",
                                                      "\x1b[K",  "\x1b[38;5;208m", "\x1b(B"};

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
  markupNamed,
  jsonTwice,
  percentTwice,
  markupTwice,
  pythonBytes,
  pythonASCII,
  yaml,
  ansiC,
  shellSingle,
  shellSingleAsShlex,
  shellDouble,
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

// HTML's names of the characters a value is made of that have one; decimal references for the
// rest beyond ASCII.
constexpr std::array<std::pair<char32_t, std::string_view>, 21> kNames = {
    {{0xC9, "Eacute"}, {'&', "amp"},    {'"', "quot"},  {'%', "percnt"}, {0xDF, "szlig"}, {0xB0, "deg"},
     {0x3A9, "Omega"}, {0x43A, "kcy"},  {'/', "sol"},   {'=', "equals"}, {'+', "plus"},   {'@', "commat"},
     {'.', "period"},  {'_', "lowbar"}, {'\'', "apos"}, {'$', "dollar"}, {'\\', "bsol"},  {'[', "lsqb"},
     {';', "semi"},    {0x200D, "zwj"}, {0x200E, "lrm"}}};

std::string markupNamed(std::string_view text) {
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    const auto* named =
        std::find_if(kNames.begin(), kNames.end(), [c](const auto& entry) { return entry.first == c; });
    if (named != kNames.end()) {
      out += "&" + std::string(named->second) + ";";
    } else {
      out +=
          c >= 0x80 || c < 0x20 ? "&#" + std::to_string(static_cast<unsigned>(c)) + ";" : Unicode::encode(c);
    }
  }
  return out;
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
  case Form::markupNamed:
    return markupNamed(character);
  case Form::jsonTwice:
    return jsonEscaped(jsonEscaped(character, false), false);
  case Form::percentTwice:
    return percentEncoded(percentEncoded(character, false), false);
  case Form::markupTwice:
    return markupEscaped(markupEscaped(character, false), false);
  case Form::pythonBytes:
    return test::printed::pythonBytes(character);
  case Form::pythonASCII:
    return test::printed::codePointEscaped(character, '\'', false);
  case Form::yaml:
    return test::printed::codePointEscaped(character, '"', true);
  case Form::ansiC:
    return test::printed::octalEscaped(character, '\'');
  case Form::shellSingle:
    return test::printed::shellSingleQuoted(character);
  case Form::shellSingleAsShlex:
    return test::printed::shellSingleQuoted(character, true);
  case Form::shellDouble:
    return test::printed::shellDoubleQuoted(character);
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

// A text with its control characters and backslashes written as escapes, so that a finding reads.
std::string readable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += c == '\\'                     ? std::string("\\\\")
           : byte < 0x20 || byte == 0x7F ? "\\x" + hex(byte, 2, false)
                                         : std::string(1, c);
  }
  return out;
}

[[noreturn]] void fail(const char* where, int form, const std::string& value, const std::string& shown) {
  std::fprintf(stderr, "%s, form %d: a piece of \"%s\" or a cut mask shows in \"%s\"\n", where, form,
               readable(value).c_str(), readable(shown).c_str());
  std::abort();
}

// A shown text as a reader of the form reads it: its escapes decoded, its control sequences out,
// composed.
std::string decodedAs(std::string_view shown, Form form) {
  std::string out;
  switch (form) {
  case Form::json:
  case Form::jsonEvery:
    out = jsonDecoded(shown);
    break;
  case Form::jsonTwice:
    out = jsonDecoded(jsonDecoded(shown));
    break;
  case Form::percent:
  case Form::percentPlus:
    out = percentDecoded(shown, form == Form::percentPlus);
    break;
  case Form::percentTwice:
    out = percentDecoded(percentDecoded(shown, false), false);
    break;
  case Form::markup:
  case Form::markupHex:
  case Form::markupNamed:
    out = markupDecoded(shown, kNames);
    break;
  case Form::markupTwice:
    out = markupDecoded(markupDecoded(shown, kNames), kNames);
    break;
  case Form::pythonBytes:
  case Form::ansiC:
    out = backslashDecoded(shown, true);
    break;
  case Form::pythonASCII:
  case Form::yaml:
    out = backslashDecoded(shown, false);
    break;
  case Form::shellSingle:
    out = replaced(shown, "'\\''", "'");
    break;
  case Form::shellSingleAsShlex:
    out = replaced(shown, "'\"'\"'", "'");
    break;
  case Form::shellDouble:
    out = backslashDecoded(shown, false);
    break;
  default:
    out = shown;
  }
  return Unicode::nfc(withoutControlSequences(out));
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
  bool coloured = false;
};

void check(const char* where, const Planted& planted, const std::string& shown) {
  bool pieceShown = false;
  if (planted.form == Form::printed && !planted.wrapped) {
    // As a terminal shows it: the colour codes inside the value show nothing.
    pieceShown = test::pieceShown(planted.coloured ? withoutControlSequences(shown) : shown, planted.value)
                     .has_value();
  } else {
    // As a reader of the form reads what is shown, and with its wrapped lines joined.
    const std::string value = Unicode::nfc(planted.value);
    const std::string decoded = decodedAs(shown, planted.form);
    pieceShown = test::pieceShown(decoded, value, 5) || test::pieceShown(unwrapped(decoded), value, 5);
  }
  if (pieceShown || test::holdsCutMask(shown)) {
    fail(where, static_cast<int>(planted.form), planted.value, shown);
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
    fail(where, static_cast<int>(planted.form), planted.value, reason);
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
  // Sometimes the entry holds its line breaks written as "\n" (a key exported on one line), and
  // the server prints them as line breaks.
  std::string stored = value;
  if (value.find('\n') != std::string::npos && value.find('\\') == std::string::npos &&
      input.next() % 2 == 0) {
    stored = replaced(value, "\n", "\\n");
  }
  std::vector<std::string> known = {stored};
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
  if (SecretMask::maskKnown(value, {stored}) != SecretMask::dots) {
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
  // Sometimes coloured inside, the colour codes escaped as the form escapes any character.
  const bool coloured = input.next() % 4 == 0;
  for (std::size_t colours = coloured ? 1 + input.below(3) : 0; colours > 0; --colours) {
    const std::size_t at = 1 + input.below(printed.size() - 1);
    printed.insert(printed.begin() + static_cast<std::ptrdiff_t>(at), std::string(input.pick(kColours)));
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
  const Planted planted{value, form, wrapped, coloured};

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

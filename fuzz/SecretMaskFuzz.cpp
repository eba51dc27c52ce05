// Plants a known value, drawn from the input, in a server's words, with invisible characters put
// anywhere in it, its white space written another way and a second known value inside it; then
// cuts the text everywhere a shown text is cut: the handshake's 240 characters, the HTTP body's
// 120, the standard error's gap (at any byte, inside a character too) and its 240 characters, and
// a masked text cut to any length. No piece of three characters or more of the value may show, and
// no mask may be cut.
//
// The value's characters and the words around it come from two alphabets that share nothing but
// white space, so that a piece of the value in what is shown can only have come from the value.
#include "masking/SecretMask.h"
#include "model/ProbeError.h"
#include "process/StderrText.h"
#include "support/ValuePieces.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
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
constexpr std::array<std::string_view, 8> kWords = {"why", "wyx", "zz", "xyz", "w", "\u2026", "yy\n", "x \n"};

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

void check(const char* where, const std::string& value, const std::string& shown) {
  if (test::pieceShown(shown, value) || test::holdsCutMask(shown)) {
    fail(where, value, shown);
  }
}

// Standard error's reason is picked from the text masked as a whole: no piece may show there. The
// reason itself joins the lines it picks with a space, which may set the short pieces that two
// lines end and begin with side by side; it must cut no mask.
void checkReason(const char* where,
                 const std::string& value,
                 const std::string& text,
                 const std::vector<std::string>& known) {
  check(where, value, SecretMask::scrub(text, known));
  const std::string reason = StderrText::reason(text, 2, 240, known);
  if (test::holdsCutMask(reason)) {
    fail(where, value, reason);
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
  // anywhere.
  std::vector<std::string> printed;
  for (const std::string& character : valueCharacters) {
    const bool space = character == " " || character == "\n";
    printed.push_back(space ? std::string(input.pick(kSpaces)) : character);
  }
  for (std::size_t marks = input.below(5); marks > 0; --marks) {
    const std::size_t at = input.below(printed.size() + 1);
    printed.insert(printed.begin() + static_cast<std::ptrdiff_t>(at), std::string(input.pick(kInvisible)));
  }
  std::string shownValue;
  for (const std::string& piece : printed) {
    shownValue += piece;
  }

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
  check("handshake quote", value, handshake);
  const std::string body = ProbeError::httpError(502, near120 + shownValue + after).message(known).substr(10);
  check("HTTP body quote", value, body);

  const std::string acrossGap =
      StderrText::joined(before + shownValue.substr(0, gap), shownValue.substr(gap) + after, true);
  checkReason("standard error's gap", value, acrossGap, known);
  check("standard error's end", value,
        StderrText::reason(near240 + shownValue + after + "\n", 2, 240, known));

  before += shownValue + after;
  check("a masked text cut to a length", value, SecretMask::cut(SecretMask::scrub(before, known), limit));
  return 0;
}

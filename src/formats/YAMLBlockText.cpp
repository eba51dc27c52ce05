// Line-level pieces of the YAML block reader: blanks, keys, comments, quoted and block scalars.

#include "formats/YAMLBlockParser.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/Unicode.h"

namespace torvik::YAMLBlock::detail {

namespace {

// The Unicode scalar written by exactly `digits` hexadecimal digits at the index, if any.
std::optional<char32_t> hexScalar(std::string_view text, std::size_t index, std::size_t digits) {
  if (index + digits > text.size()) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = Numbers::hexDigitValue(text[index + i]);
    if (digit < 0) {
      return std::nullopt;
    }
    // Each digit shifts the value by four bits, so "41" gives 0x41, and the eight digits of the
    // longest form just fill 32 bits.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // Surrogates and values above the Unicode range are not scalar values, so unescape() keeps such
  // escapes as written.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return static_cast<char32_t>(value);
}

// Number of backslashes that end the text.
std::size_t trailingBackslashes(std::string_view text) {
  // Callers look at whether the count is odd: pairs of backslashes are literal ones, and one left
  // over escapes what follows.
  std::size_t count = 0;
  while (count < text.size() && text[text.size() - 1 - count] == '\\') {
    ++count;
  }
  return count;
}

} // namespace

bool isBlankCodePoint(char32_t c) {
  return Text::isBlank(c);
}

std::string_view trimmedFront(std::string_view text) {
  return Text::trimBlanksFront(text);
}

std::string_view trimmed(std::string_view input) {
  return Text::trimBlanks(input);
}

// Other Unicode spaces stay, unlike in trimmedFront, because they are content where YAML expects a
// separator.
std::string_view dropSpacesAndTabs(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpaceOrTab(text[i])) {
    ++i;
  }
  return text.substr(i);
}

bool isBlank(std::string_view text) {
  return trimmed(text).empty();
}

bool isSequenceItem(std::string_view rest) {
  // A dash directly followed by other text is no item, so "-1" and "---" stay text.
  return rest == "-" || rest.starts_with("- ") || rest.starts_with("-\t");
}

// The value is a view into the argument, which must outlive the result, while the key is a copy.
std::optional<KeySplit> splitKey(std::string_view rest) {
  if (rest.empty()) {
    return std::nullopt;
  }
  // These characters begin something else, such as a comment, a flow collection or a tag, so "[a:
  // b]" is not taken for a key. Quotes have a branch of their own below.
  static constexpr std::string_view kNoKeyStarts = "#[{|>&*!%@`";
  if (kNoKeyStarts.find(rest.front()) != std::string_view::npos) {
    return std::nullopt;
  }
  KeySplit split;
  std::size_t colon = 0;
  // Inside quotes, colons and "#" belong to the key, so the search for the colon starts behind the
  // closing quote.
  if (rest.front() == '"' || rest.front() == '\'') {
    const bool isDouble = rest.front() == '"';
    const auto close = closingQuote(rest.substr(1), isDouble);
    if (!close) {
      return std::nullopt;
    }
    const std::string_view inner = rest.substr(1, *close);
    split.key = isDouble ? unescape(inner) : undoubleSingleQuotes(inner);
    // Steps over the opening quote, the content and the closing quote: a quoted "ab" has close 2,
    // so i is 4.
    std::size_t i = 1 + *close + 1;
    while (i < rest.size() && isSpaceOrTab(rest[i])) {
      ++i;
    }
    if (i >= rest.size() || rest[i] != ':') {
      return std::nullopt;
    }
    colon = i;
  } else {
    bool found = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const char c = rest[i];
      // The rest is a comment, so a colon in it cannot end a key: "a # b: c" has none.
      if (c == '#' && i > 0 && isSpaceOrTab(rest[i - 1])) {
        return std::nullopt;
      }
      // The first colon before a blank or the end wins: "a:b: c" has the key "a:b".
      if (c == ':' && (i + 1 == rest.size() || isSpaceOrTab(rest[i + 1]))) {
        colon = i;
        found = true;
        break;
      }
    }
    if (!found) {
      return std::nullopt;
    }
    split.key = std::string(trimmed(rest.substr(0, colon)));
    // ": x" is not a pair, whereas an empty key in quotes is accepted.
    if (split.key.empty()) {
      return std::nullopt;
    }
  }
  // The loop for plain keys has already required a blank after the colon, so the test below
  // matters for quoted keys, which need that blank too.
  split.value = rest.substr(colon + 1);
  // "word:word" and URLs are text, not keys.
  if (!split.value.empty() && !isSpaceOrTab(split.value.front())) {
    return std::nullopt;
  }
  return split;
}

std::pair<std::string_view, bool> stripComment(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "#" inside a word is text: "a#b" stays whole, while "x # y" gives "x" and true.
    if (text[i] == '#' && (i == 0 || isSpaceOrTab(text[i - 1]))) {
      return {trimmed(text.substr(0, i)), true};
    }
  }
  return {trimmed(text), false};
}

// Works on one line at a time. A backslash at the very end steps past the text and finds no quote,
// so an escaped line break carries nothing over to the next line.
std::optional<std::size_t> closingQuote(std::string_view text, bool isDouble) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isDouble) {
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '"') {
        return i;
      }
    } else if (text[i] == '\'') {
      // A doubled quote is content and both characters are skipped: in "it''s' x" the result is 5.
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        ++i;
      } else {
        return i;
      }
    }
  }
  return std::nullopt;
}

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A backslash with nothing after it is kept as an ordinary character.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    const char next = text[i + 1];
    const char* simple = nullptr;
    switch (next) {
    case '0':
      // Written directly, because appending it as a C string would stop at the null character and
      // add nothing.
      out += '\0';
      break;
    case 'a':
      simple = "\a";
      break;
    case 'b':
      simple = "\b";
      break;
    case 't':
    case '\t':
      simple = "\t";
      break;
    case 'n':
      simple = "\n";
      break;
    case 'v':
      simple = "\v";
      break;
    case 'f':
      simple = "\f";
      break;
    case 'r':
      simple = "\r";
      break;
    case 'e':
      simple = "\x1b";
      break;
    case ' ':
      simple = " ";
      break;
    case '"':
      simple = "\"";
      break;
    case '/':
      simple = "/";
      break;
    case '\\':
      simple = "\\";
      break;
    case 'N':
      simple = "\u0085";
      break;
    case '_':
      simple = "\u00A0";
      break;
    case 'L':
      simple = "\u2028";
      break;
    case 'P':
      simple = "\u2029";
      break;
    case 'x':
    case 'u':
    case 'U': {
      // The two, four or eight digits start behind the backslash and the letter. On success the
      // cursor moves past them, and continue bypasses the step of two at the end of the loop.
      const std::size_t digits = next == 'x' ? 2 : next == 'u' ? 4 : 8;
      if (const auto scalar = hexScalar(text, i + 2, digits)) {
        out += Unicode::encode(*scalar);
        i += 2 + digits;
        continue;
      }
      // Not a valid escape: keep the backslash and the letter and read on after them.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    default:
      // An unknown escape such as "\q" stays in the text with its backslash.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (simple) {
      out += simple;
    }
    i += 2;
  }
  return out;
}

std::string undoubleSingleQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // Skipping the second quote keeps it from starting a pair of its own, so four quotes become
    // two.
    if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
      ++i;
    }
  }
  return out;
}

std::string foldQuoted(std::vector<std::string_view> pieces, bool isDouble) {
  // Needs at least one piece, or the subtraction would wrap around; Parser::quoted adds one before
  // it can get here.
  const std::size_t last = pieces.size() - 1;
  std::string out;
  std::size_t emptyLines = 0;
  bool wroteAny = false;
  bool previousEscapedBreak = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string_view piece = pieces[i];
    // Leading blanks of the first piece stand behind the opening quote and are content; on later
    // lines they are indentation.
    if (i > 0) {
      piece = dropSpacesAndTabs(piece);
    }
    // Blanks before the closing quote are content too, so the last piece is not trimmed at its
    // end.
    if (i < last) {
      while (!piece.empty() && isSpaceOrTab(piece.back())) {
        // An escaped blank ("\ " or "\<tab>") is content and stays.
        if (isDouble && trailingBackslashes(piece.substr(0, piece.size() - 1)) % 2 == 1) {
          break;
        }
        piece.remove_suffix(1);
      }
    }
    // The first and last pieces are written even when empty, so a quote followed at once by a line
    // break still folds to a space.
    if (i > 0 && i < last && piece.empty()) {
      ++emptyLines;
      continue;
    }
    bool escapedBreak = false;
    // An odd number of backslashes escapes the line break, which then leaves no space: "ab\"
    // followed by "  cd" gives "abcd".
    if (isDouble && i < last && trailingBackslashes(piece) % 2 == 1) {
      piece.remove_suffix(1);
      escapedBreak = true;
    }
    if (wroteAny) {
      if (previousEscapedBreak) {
        out.append(emptyLines, '\n');
      } else if (emptyLines == 0) {
        out += ' ';
      } else {
        out.append(emptyLines, '\n');
      }
    }
    // Escapes are resolved only after trimming, so a blank or line feed written as an escape is
    // neither trimmed nor folded.
    out += isDouble ? unescape(piece) : undoubleSingleQuotes(piece);
    wroteAny = true;
    previousEscapedBreak = escapedBreak;
    emptyLines = 0;
  }
  return out;
}

// The lines "a", "b", an empty one and "c" give "a b", a line feed and "c". Empty lines at the end
// add nothing, as blockScalar() removes them beforehand and applies the chomping itself.
std::string foldBlock(const std::vector<std::string>& lines) {
  std::string out;
  std::size_t emptyLines = 0;
  const std::string* previous = nullptr;
  for (const std::string& line : lines) {
    if (line.empty()) {
      ++emptyLines;
      continue;
    }
    if (!previous) {
      // Empty lines before the first text are kept one for one, as there is no line to fold with.
      out.append(emptyLines, '\n');
    } else if (isSpaceOrTab(previous->front()) || isSpaceOrTab(line.front())) {
      // More-indented lines keep their line breaks.
      out.append(emptyLines + 1, '\n');
    } else if (emptyLines == 0) {
      out += ' ';
    } else {
      out.append(emptyLines, '\n');
    }
    out += line;
    previous = &line;
    emptyLines = 0;
  }
  return out;
}

std::optional<BlockHeader> blockHeader(std::string_view text) {
  const std::string_view header = stripComment(text).first;
  if (header.empty() || (header.front() != '|' && header.front() != '>')) {
    return std::nullopt;
  }
  BlockHeader result;
  result.literal = header.front() == '|';
  for (char c : header.substr(1)) {
    // Each indicator may come once and in either order, so "|2-" and "|-2" mean the same. A
    // repeated one, a "0" or other text, as in "> text", makes the header invalid, and the value
    // is then read as plain text.
    if ((c == '-' || c == '+') && result.chomp == 0) {
      result.chomp = c;
    } else if (c >= '1' && c <= '9' && !result.explicitIndent) {
      result.explicitIndent = c - '0';
    } else {
      return std::nullopt;
    }
  }
  return result;
}

} // namespace torvik::YAMLBlock::detail

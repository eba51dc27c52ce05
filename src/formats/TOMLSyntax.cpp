#include "formats/TOMLSyntax.h"

#include "platform/Numbers.h"
#include "platform/Unicode.h"

namespace torvik::TOMLSyntax {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) {
    ++at;
  }
  return at;
}

/// A character that ends a bare key: everything else may stand in one here, so that a name
/// TOML 1.0 does not allow bare (a letter beyond ASCII) still reads as its text; a strict reader
/// refuses such a file later.
bool endsBareKey(char c) {
  switch (c) {
  case ' ':
  case '\t':
  case '.':
  case '=':
  case '[':
  case ']':
  case '{':
  case '}':
  case '"':
  case '\'':
  case '#':
  case ',':
  case '\r':
  case '\n':
    return true;
  default:
    return false;
  }
}

/// Decodes the basic string whose opening quote is at `at`; `at` ends past the closing quote.
/// Nothing for an unclosed string or an escape TOML does not know.
std::optional<std::string> basicString(std::string_view text, std::size_t& at) {
  std::string out;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      at = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= text.size()) {
      return std::nullopt;
    }
    switch (text[i]) {
    case 'b':
      out += '\b';
      break;
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'f':
      out += '\f';
      break;
    case 'r':
      out += '\r';
      break;
    case '"':
      out += '"';
      break;
    case '\\':
      out += '\\';
      break;
    case 'u':
    case 'U': {
      const std::size_t digits = text[i] == 'u' ? 4 : 8;
      if (i + digits >= text.size()) {
        return std::nullopt;
      }
      char32_t value = 0;
      for (std::size_t d = 1; d <= digits; ++d) {
        const int digit = Numbers::hexDigitValue(text[i + d]);
        if (digit < 0) {
          return std::nullopt;
        }
        value = (value << 4) | static_cast<char32_t>(digit);
      }
      if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
      }
      out += Unicode::encode(value);
      i += digits;
      break;
    }
    default:
      return std::nullopt;
    }
  }
  return std::nullopt;
}

/// Reads a dotted key from `at` up to the first character that is not part of it (spaces and
/// tabs after it skipped); `at` ends there. Nothing when no key stands there.
std::optional<std::vector<std::string>> readKey(std::string_view text, std::size_t& at) {
  std::vector<std::string> parts;
  std::size_t i = skipSpaces(text, at);
  while (true) {
    if (i >= text.size()) {
      return std::nullopt;
    }
    if (text[i] == '"') {
      std::optional<std::string> part = basicString(text, i);
      if (!part) {
        return std::nullopt;
      }
      parts.push_back(std::move(*part));
    } else if (text[i] == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string_view::npos) {
        return std::nullopt;
      }
      parts.emplace_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      const std::size_t from = i;
      while (i < text.size() && !endsBareKey(text[i])) {
        ++i;
      }
      if (i == from) {
        return std::nullopt;
      }
      parts.emplace_back(text.substr(from, i - from));
    }
    i = skipSpaces(text, i);
    if (i < text.size() && text[i] == '.') {
      i = skipSpaces(text, i + 1);
      continue;
    }
    at = i;
    return parts;
  }
}

/// Where a value stands after the end of a line: inside a multi-line string, and how many
/// arrays and inline tables are open.
struct ValueState {
  enum class String : std::uint8_t { none, basic, literal };
  String string = String::none;
  long depth = 0;

  bool open() const { return string != String::none || depth > 0; }
};

std::size_t quoteRun(std::string_view text, std::size_t at, char quote) {
  std::size_t end = at;
  while (end < text.size() && text[end] == quote) {
    ++end;
  }
  return end - at;
}

/// Reads value text from `at` to the end of the line, carrying the state over lines; gives
/// where the comment starts (the line's size without one).
std::size_t readValue(std::string_view text, std::size_t at, ValueState& state) {
  std::size_t i = at;
  while (i < text.size()) {
    const char c = text[i];
    if (state.string == ValueState::String::basic) {
      if (c == '\\') {
        i += 2;
      } else if (c == '"' && quoteRun(text, i, '"') >= 3) {
        // Up to two quotes before the closing three belong to the string.
        i += quoteRun(text, i, '"');
        state.string = ValueState::String::none;
      } else {
        ++i;
      }
      continue;
    }
    if (state.string == ValueState::String::literal) {
      if (c == '\'' && quoteRun(text, i, '\'') >= 3) {
        i += quoteRun(text, i, '\'');
        state.string = ValueState::String::none;
      } else {
        ++i;
      }
      continue;
    }
    switch (c) {
    case '#':
      return i;
    case '"':
      if (text.substr(i, 3) == "\"\"\"") {
        state.string = ValueState::String::basic;
        i += 3;
      } else {
        // A single-line string; one left open ends with its line, as no reader goes on.
        ++i;
        while (i < text.size() && text[i] != '"') {
          i += text[i] == '\\' ? 2 : 1;
        }
        ++i;
      }
      continue;
    case '\'':
      if (text.substr(i, 3) == "'''") {
        state.string = ValueState::String::literal;
        i += 3;
      } else {
        const std::size_t close = text.find('\'', i + 1);
        i = close == std::string_view::npos ? text.size() : close + 1;
      }
      continue;
    case '[':
    case '{':
      ++state.depth;
      break;
    case ']':
    case '}':
      if (state.depth > 0) {
        --state.depth;
      }
      break;
    default:
      break;
    }
    ++i;
  }
  return text.size();
}

std::string_view trimSpaces(std::string_view text) {
  std::size_t from = skipSpaces(text, 0);
  std::size_t to = text.size();
  while (to > from && isSpace(text[to - 1])) {
    --to;
  }
  return text.substr(from, to - from);
}

/// A header line from its opening bracket at `at`.
Line header(std::string_view text, std::size_t at) {
  Line line;
  line.kind = LineKind::header;
  line.arrayOfTables = text.substr(at, 2) == "[[";
  std::size_t i = at + (line.arrayOfTables ? 2 : 1);
  std::optional<std::vector<std::string>> name = readKey(text, i);
  const std::string_view close = line.arrayOfTables ? "]]" : "]";
  if (name && text.substr(i, close.size()) == close) {
    line.key = std::move(name);
    i += close.size();
  }
  // The comment after the header; what else stands there does not make the line any less a
  // header to a reader that goes on.
  const std::size_t hash = text.find('#', line.key ? i : text.size());
  line.text = std::string(text.substr(0, hash));
  return line;
}

} // namespace

std::optional<std::vector<std::string>> keyParts(std::string_view text) {
  std::size_t at = 0;
  std::optional<std::vector<std::string>> parts = readKey(text, at);
  if (!parts || at != text.size()) {
    return std::nullopt;
  }
  return parts;
}

std::vector<Line> lines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  std::vector<Line> result;
  ValueState state;
  std::size_t start = 0;
  while (true) {
    const std::size_t lineFeed = text.find('\n', start);
    std::string_view content =
        text.substr(start, lineFeed == std::string_view::npos ? std::string_view::npos : lineFeed - start);
    if (!content.empty() && content.back() == '\r') {
      content.remove_suffix(1);
    }
    Line line;
    if (state.open()) {
      line.kind = LineKind::continuation;
      line.text = std::string(content.substr(0, readValue(content, 0, state)));
      line.continues = state.open();
    } else {
      const std::size_t first = skipSpaces(content, 0);
      if (first == content.size() || content[first] == '#') {
        line.text = std::string(content.substr(0, first));
      } else if (content[first] == '[') {
        line = header(content, first);
      } else {
        std::size_t at = first;
        std::optional<std::vector<std::string>> key = readKey(content, at);
        if (key && at < content.size() && content[at] == '=') {
          line.kind = LineKind::keyValue;
          line.key = std::move(key);
          const std::size_t comment = readValue(content, at + 1, state);
          line.text = std::string(content.substr(0, comment));
          line.value = std::string(trimSpaces(content.substr(at + 1, comment - at - 1)));
          line.continues = state.open();
        } else {
          line.kind = LineKind::other;
          line.text = std::string(content);
        }
      }
    }
    result.push_back(std::move(line));
    if (lineFeed == std::string_view::npos) {
      return result;
    }
    start = lineFeed + 1;
  }
}

} // namespace torvik::TOMLSyntax

#include "discovery/JSONC.h"

#include "platform/Json.h"
#include "platform/Unicode.h"

namespace torvik::JSONC {

namespace {

// Length of the UTF-8 sequence at the index and whether its code point is white space; a
// malformed byte is one byte of no white space (the strict reader rejects it later).
std::pair<std::size_t, bool> whiteSpaceAt(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) {
    return {1, Unicode::isWhitespaceOrNewline(lead)};
  }
  const std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 1;
  if (length == 1 || index + length > text.size()) {
    return {1, false};
  }
  const auto points = Unicode::codePoints(text.substr(index, length));
  if (points.size() != 1 || points.front() == U'\uFFFD') {
    return {1, false};
  }
  return {length, Unicode::isWhitespaceOrNewline(points.front())};
}

} // namespace

std::string plainJSON(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  // Output position of a comma that a closing bracket would make trailing; npos for none.
  std::size_t pendingComma = std::string::npos;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) {
        // The escaped character is copied as is, so "\"" does not end the string.
        out += text[i + 1];
        i += 2;
        continue;
      }
      if (c == '"') {
        inString = false;
      }
      ++i;
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '/' && next == '*') {
      // The closing "*/" starts at least two characters on, so "/*/" does not close itself.
      const std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) {
        break;
      }
      i = close + 2;
      continue;
    }
    if (c == '/' && next == '/') {
      const std::size_t lineEnd = text.find('\n', i + 2);
      if (lineEnd == std::string_view::npos) {
        break;
      }
      i = lineEnd;
      continue;
    }
    if (c == '"') {
      pendingComma = std::string::npos;
      inString = true;
      out += c;
    } else if (c == ',') {
      pendingComma = out.size();
      out += c;
    } else if (c == ']' || c == '}') {
      if (pendingComma != std::string::npos) {
        out.erase(pendingComma, 1);
        pendingComma = std::string::npos;
      }
      out += c;
    } else {
      const auto [length, isWhiteSpace] = whiteSpaceAt(text, i);
      if (!isWhiteSpace) {
        pendingComma = std::string::npos;
      }
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
  }
  return out;
}

std::optional<nlohmann::json> container(std::string_view text) {
  const auto asContainer = [](std::optional<nlohmann::json> value) {
    return value && (value->is_object() || value->is_array()) ? value : std::nullopt;
  };
  if (std::optional<nlohmann::json> strict = asContainer(Json::parseAsJavaScript(text))) {
    return strict;
  }
  return asContainer(Json::parseAsJavaScript(plainJSON(text)));
}

} // namespace torvik::JSONC

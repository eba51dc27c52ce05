// Lone halves of surrogate pairs in JSON strings, as JavaScript's readers take them.
#include "platform/Json.h"

namespace torvik::Json {

namespace {

constexpr std::string_view kReplacement = "\\uFFFD";

/// The code unit of the four hex digits at the offset; nothing when they are not there.
std::optional<unsigned> hexUnit(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) {
    return std::nullopt;
  }
  unsigned unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

/// The unit of a \u escape at the offset; nothing when no such escape stands there.
std::optional<unsigned> escapeAt(std::string_view text, std::size_t at) {
  if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u') {
    return std::nullopt;
  }
  return hexUnit(text, at + 2);
}

bool isHigh(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::vector<std::size_t> loneSurrogates(std::string_view text) {
  std::vector<std::size_t> found;
  if (text.find("\\u") == std::string_view::npos) {
    return found;
  }
  bool inString = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      inString = !inString;
      continue;
    }
    if (!inString || c != '\\') {
      continue;
    }
    const std::optional<unsigned> unit = escapeAt(text, at);
    if (!unit) {
      ++at; // the character escaped, a quote or a backslash among them
      continue;
    }
    if (isHigh(*unit)) {
      if (const std::optional<unsigned> next = escapeAt(text, at + 6); next && isLow(*next)) {
        at += 11; // a pair, kept whole
        continue;
      }
      found.push_back(at);
    } else if (isLow(*unit)) {
      found.push_back(at);
    }
    at += 5;
  }
  return found;
}

std::optional<std::string> withLoneSurrogatesReplaced(std::string_view text) {
  const std::vector<std::size_t> lone = loneSurrogates(text);
  if (lone.empty()) {
    return std::nullopt;
  }
  std::string replaced(text);
  for (const std::size_t at : lone) {
    replaced.replace(at, kReplacement.size(), kReplacement);
  }
  return replaced;
}

std::optional<nlohmann::json> parseAsJavaScript(std::string_view text) {
  if (std::optional<nlohmann::json> strict = parse(text)) {
    return strict;
  }
  const std::optional<std::string> replaced = withLoneSurrogatesReplaced(text);
  return replaced ? parse(*replaced) : std::nullopt;
}

} // namespace torvik::Json

#pragma once

// What a JSON text means to its readers, as the span parser reads it, so that an edit and its
// opposite can be compared by meaning where their bytes may differ. Shared by the JSON editors'
// fuzz targets and their property tests.

#include "platform/Json.h"
#include "switches/JSONSpanEditor.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik::test {

/// The byte at which the code point numbered `codePoint` starts (spans count code points); the
/// text's size past its last one.
inline std::size_t codePointByte(std::string_view text, std::size_t codePoint) {
  std::size_t seen = 0;
  for (std::size_t byte = 0; byte < text.size(); ++byte) {
    if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80 && seen++ == codePoint) {
      return byte;
    }
  }
  return text.size();
}

/// Appends the parsed value written one way: no blanks or comments, no trailing commas, every
/// string (and key) as the JSON writer spells it; other scalars as the text has them.
/// `bytes` holds the byte at which each code point starts, and the text's size at its end.
inline void renderMeaning(const JSONSpan& span,
                          const std::vector<std::size_t>& bytes,
                          std::string_view text,
                          std::string& out) {
  if (span.isObject() || span.isArray()) {
    out += span.isObject() ? '{' : '[';
    const std::size_t count = span.isObject() ? span.members.size() : span.elements.size();
    for (std::size_t i = 0; i < count; ++i) {
      out += i > 0 ? "," : "";
      if (span.isObject()) {
        out += Json::dump(span.members[i].key) + ":";
        renderMeaning(span.members[i].value, bytes, text, out);
      } else {
        renderMeaning(span.elements[i], bytes, text, out);
      }
    }
    out += span.isObject() ? '}' : ']';
  } else if (span.kind == JSONSpan::Kind::string) {
    out += Json::dump(span.text);
  } else {
    out.append(text.substr(bytes[span.start], bytes[span.end] - bytes[span.start]));
  }
}

/// The text as its readers see it: blanks, comments and trailing commas dropped, each string
/// written one way. Nothing when it does not parse.
inline std::optional<std::string> jsonMeaning(std::string_view text) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    return std::nullopt;
  }
  std::vector<std::size_t> bytes;
  for (std::size_t byte = 0; byte < text.size(); ++byte) {
    if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80) {
      bytes.push_back(byte);
    }
  }
  bytes.push_back(text.size());
  std::string out;
  renderMeaning(*root, bytes, text, out);
  return out;
}

/// Collects the byte ranges of the keys, strings and other scalars of the span: what is not trivia.
inline void collectLeaves(const JSONSpan& span,
                          const std::vector<std::size_t>& bytes,
                          std::string_view text,
                          std::vector<std::pair<std::size_t, std::size_t>>& leaves) {
  for (const JSONSpan::Member& member : span.members) {
    // A key is a string the parser took whole: it ends at its first unescaped quote.
    std::size_t end = bytes[member.keyStart] + 1;
    while (end < text.size() && text[end] != '"') {
      end += text[end] == '\\' ? 2 : 1;
    }
    leaves.emplace_back(bytes[member.keyStart], end + 1);
    collectLeaves(member.value, bytes, text, leaves);
  }
  for (const JSONSpan& element : span.elements) {
    collectLeaves(element, bytes, text, leaves);
  }
  if (!span.isObject() && !span.isArray()) {
    leaves.emplace_back(bytes[span.start], bytes[span.end]);
  }
}

/// The comments of a JSON text as the span parser reads it ("//" up to its line feed, "/*"
/// through "*/"), in order, without the blanks that end a line; none when it does not parse.
inline std::vector<std::string> jsonComments(std::string_view text) {
  std::vector<std::string> comments;
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    return comments;
  }
  std::vector<std::size_t> bytes;
  for (std::size_t byte = 0; byte < text.size(); ++byte) {
    if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80) {
      bytes.push_back(byte);
    }
  }
  bytes.push_back(text.size());
  std::vector<std::pair<std::size_t, std::size_t>> leaves;
  collectLeaves(*root, bytes, text, leaves);
  std::sort(leaves.begin(), leaves.end());
  auto leaf = leaves.begin();
  std::size_t i = 0;
  while (i < text.size()) {
    if (leaf != leaves.end() && i >= leaf->first) {
      i = std::max(i, leaf->second);
      ++leaf;
    } else if (text.compare(i, 2, "//") == 0 || text.compare(i, 2, "/*") == 0) {
      const bool line = text[i + 1] == '/';
      const std::size_t found = line ? text.find('\n', i) : text.find("*/", i + 2);
      const std::size_t end = found == std::string_view::npos ? text.size() : found + (line ? 0 : 2);
      std::string_view comment = text.substr(i, end - i);
      while (line && !comment.empty() &&
             (comment.back() == ' ' || comment.back() == '\t' || comment.back() == '\r')) {
        comment.remove_suffix(1);
      }
      comments.emplace_back(comment);
      i = end;
    } else {
      ++i;
    }
  }
  return comments;
}

} // namespace torvik::test

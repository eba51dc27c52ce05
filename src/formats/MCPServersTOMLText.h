#pragma once

// Character-level helpers of the TOML server-table reader, shared by its source files only.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::MCPServersTOML::detail {

/// A text cut into user-perceived characters, each a view into the text.
class Characters {
public:
  explicit Characters(std::string_view text);

  std::size_t size() const { return m_bounds.size() - 1; }
  std::string_view operator[](std::size_t index) const {
    return m_text.substr(m_bounds[index], m_bounds[index + 1] - m_bounds[index]);
  }
  /// Byte offset of a character (size() gives the end of the text).
  std::size_t offset(std::size_t index) const { return m_bounds[index]; }
  /// The text of the characters [from, to).
  std::string_view text(std::size_t from, std::size_t to) const {
    return m_text.substr(m_bounds[from], m_bounds[to] - m_bounds[from]);
  }
  /// True when the character at the index is exactly the one ASCII character.
  bool is(std::size_t index, char c) const {
    return m_bounds[index + 1] - m_bounds[index] == 1 && m_text[m_bounds[index]] == c;
  }

private:
  std::string_view m_text;
  std::vector<std::size_t> m_bounds;
};

/// The text without spaces, tabs and other space separators at either end.
std::string_view trim(std::string_view text);

/// Visits the characters that stand outside quotes (quote characters excluded) with their
/// index, until the visitor returns false.
template <typename Visit> void forEachUnquoted(const Characters& chars, Visit visit) {
  char quote = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (quote) {
      if (quote == '"' && chars.is(i, '\\')) {
        ++i; // the next character is ordinary
      } else if (chars.is(i, quote)) {
        quote = 0;
      }
      continue;
    }
    if (chars.is(i, '"') || chars.is(i, '\'')) {
      quote = chars[i].front();
      continue;
    }
    if (!visit(i)) {
      return;
    }
  }
}

/// Byte offset of the last occurrence of the character outside quotes.
std::optional<std::size_t> lastUnquotedIndex(char character, std::string_view text);
/// The untrimmed pieces between separators outside quotes; a trailing empty piece counts.
std::vector<std::string_view> splitUnquoted(std::string_view text, char separator);
/// Decodes the quoted string whose opening quote is character `index`; on return `index` is
/// at the closing quote, or at the end when the string is not closed.
std::string readString(const Characters& chars, std::size_t& index);
/// Decodes the multi-line string whose opening three quotes start at character `index`; on
/// return `index` is at the last closing quote, or at the end when the string is not closed.
std::string readMultiLineString(const Characters& chars, std::size_t& index);
/// The value of a scalar: a quoted string decoded, anything else as trimmed text.
std::string unquote(std::string_view text);

} // namespace torvik::MCPServersTOML::detail

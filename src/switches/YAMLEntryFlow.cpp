// One-line YAML flow lists: reading their items and writing them so that YAML reads back
// exactly the text that was written.
#include "formats/YAMLBlock.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "switches/YAMLEntry.h"

#include <algorithm>
#include <array>

namespace torvik {

namespace {

/// An item as collected: its text and where quoted text begins and ends in it. Blanks around
/// the item are trimmed, but never those inside quotes.
struct Item {
  std::string text;
  std::optional<std::size_t> quotedFrom;
  std::size_t quotedTo = 0;

  /// A plain item that begins with a YAML indicator (an anchor, an alias, a tag…), whose text
  /// YAML does not read as the item's name.
  bool startsWithIndicator() const {
    const std::string_view plain =
        Text::trimBlanks(std::string_view(text).substr(0, quotedFrom.value_or(text.size())));
    return !plain.empty() && std::string_view("&*!|>%@`").find(plain.front()) != std::string_view::npos;
  }

  std::string trimmed() const {
    if (!quotedFrom) {
      return std::string(Text::trimBlanks(text));
    }
    const std::string_view all = text;
    return std::string(Text::trimBlanks(all.substr(0, *quotedFrom))) +
           std::string(all.substr(*quotedFrom, quotedTo - *quotedFrom)) +
           std::string(Text::trimBlanks(all.substr(quotedTo)));
  }
};

/// A plain scalar that every YAML reader takes for this same text: letters, digits, "-", "." and
/// "_", starting with a letter or "_" (so never a number or a date), and no word that reads as a
/// boolean or null.
bool staysPlain(std::string_view item) {
  static constexpr std::array<std::string_view, 9> kWords{"true", "false", "null", "yes", "no",
                                                          "on",   "off",   "y",    "n"};
  if (item.empty()) {
    return false;
  }
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(item.front()) && item.front() != '_') {
    return false;
  }
  const bool plainCharacters = std::all_of(item.begin(), item.end(), [&](char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
  });
  const std::string lower = Unicode::lowercased(item);
  return plainCharacters && std::find(kWords.begin(), kWords.end(), lower) == kWords.end();
}

std::string hexEscape(char32_t c, char letter, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text{'\\', letter};
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text += kHex[(c >> shift) & 0x0F];
  }
  return text;
}

/// A YAML double-quoted scalar: the quote and backslash escaped, and every character YAML does
/// not allow raw, or would fold or read as a line break, written as an escape.
std::string doubleQuoted(std::string_view item) {
  std::string out = "\"";
  for (const char32_t c : Unicode::codePoints(item)) {
    switch (c) {
    case U'\\':
      out += "\\\\";
      break;
    case U'"':
      out += "\\\"";
      break;
    case U'\0':
      out += "\\0";
      break;
    case U'\t':
      out += "\\t";
      break;
    case U'\n':
      out += "\\n";
      break;
    case U'\r':
      out += "\\r";
      break;
    case 0x85:
      out += "\\N";
      break;
    case 0x2028:
      out += "\\L";
      break;
    case 0x2029:
      out += "\\P";
      break;
    default:
      if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        out += hexEscape(c, 'x', 2);
      } else if (c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) {
        out += hexEscape(c, 'u', 4);
      } else {
        out += Unicode::encode(c);
      }
    }
  }
  return out + "\"";
}

} // namespace

std::optional<std::vector<std::string>> YAMLEntry::flowItems(std::string_view text) {
  const std::string_view trimmed = Text::trimBlanks(text);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') {
    return std::nullopt;
  }
  const std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
  std::vector<std::string> items;
  Item item;
  std::string raw; // a double-quoted part before its escapes are resolved
  char quote = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (quote == '"') {
      if (c == '\\' && i + 1 < inner.size()) {
        raw += inner.substr(i, 2);
        ++i;
      } else if (c == '"') {
        item.text += YAMLBlock::unescapeDoubleQuoted(raw);
        item.quotedTo = item.text.size();
        raw.clear();
        quote = 0;
      } else {
        raw += c;
      }
    } else if (quote == '\'') {
      if (c == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') {
        item.text += '\'';
        ++i;
      } else if (c == '\'') {
        item.quotedTo = item.text.size();
        quote = 0;
      } else {
        item.text += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      if (!item.quotedFrom) {
        item.quotedFrom = item.text.size();
      }
    } else if (c == '[' || c == '{') {
      return std::nullopt; // a nested collection (inside quotes, brackets are text)
    } else if (c == ',') {
      if (item.startsWithIndicator()) {
        return std::nullopt;
      }
      items.push_back(item.trimmed());
      item = Item{};
    } else {
      item.text += c;
    }
  }
  if (quote != 0 || item.startsWithIndicator()) {
    return std::nullopt; // an unterminated quote, or an anchor, alias or tag
  }
  std::string last = item.trimmed();
  if (!last.empty() || !items.empty()) {
    items.push_back(std::move(last));
  }
  items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
  return items;
}

std::string YAMLEntry::flow(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += i > 0 ? ", " : "";
    text += staysPlain(items[i]) ? items[i] : doubleQuoted(items[i]);
  }
  return text + "]";
}

} // namespace torvik

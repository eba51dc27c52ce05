#include "helper/LenientJson.h"

#include "platform/Numbers.h"
#include "platform/Unicode.h"

#include <string>
#include <utility>
#include <vector>

namespace torvik::LenientJson {

namespace {

// One pass over the text with an explicit stack, so that no depth of nesting can exhaust the
// thread's stack.
class ValueReader {
public:
  ValueReader(std::string_view text, Handler& handler) : m_text(text), m_handler(handler) {}

  bool read() {
    skipSpace();
    for (;;) {
      if (!value() || !afterValue()) {
        return false;
      }
      if (m_objects.empty()) {
        skipSpace();
        return m_at == m_text.size();
      }
    }
  }

private:
  // One value, or the opening of a container and its first key; false where the text is not JSON.
  bool value() {
    if (m_at >= m_text.size()) {
      return false;
    }
    const std::size_t start = m_at;
    const char c = m_text[m_at];
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      m_handler.open(object, start);
      m_objects.push_back(object);
      ++m_at;
      skipSpace();
      if (m_at < m_text.size() && m_text[m_at] == (object ? '}' : ']')) {
        ++m_at;
        close();
        return true;
      }
      // The first member or element follows: read it on the next turn.
      m_opened = true;
      return !object || key();
    }
    if (c == '"') {
      const bool wanted = m_handler.wantsText(false);
      if (!string(wanted)) {
        return false;
      }
      m_handler.scalar(Scalar::string, start, m_at,
                       wanted ? std::string_view(m_decoded) : std::string_view());
      return true;
    }
    Scalar kind = Scalar::null;
    if (word("null")) {
      kind = Scalar::null;
    } else if (word("true") || word("false")) {
      kind = Scalar::boolean;
    } else if (number()) {
      kind = Scalar::number;
    } else {
      return false;
    }
    m_handler.scalar(kind, start, m_at, {});
    return true;
  }

  // After a value: closes the containers that end here, up to the next value or the end.
  bool afterValue() {
    if (std::exchange(m_opened, false)) {
      return true;
    }
    while (!m_objects.empty()) {
      skipSpace();
      if (m_at >= m_text.size()) {
        return false;
      }
      const char c = m_text[m_at];
      const bool object = m_objects.back();
      if (c == ',') {
        ++m_at;
        skipSpace();
        return !object || key();
      }
      if (c != (object ? '}' : ']')) {
        return false;
      }
      ++m_at;
      close();
    }
    return true;
  }

  void close() {
    m_objects.pop_back();
    m_handler.close(m_at);
  }

  void skipSpace() {
    while (m_at < m_text.size() && isSpace(m_text[m_at])) {
      ++m_at;
    }
  }

  bool word(std::string_view word) {
    if (m_text.substr(m_at, word.size()) != word) {
      return false;
    }
    m_at += word.size();
    return true;
  }

  bool digits() {
    const std::size_t from = m_at;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
      ++m_at;
    }
    return m_at > from;
  }

  // JSON's number grammar without a limit on size, and NaN, Infinity and -Infinity.
  bool number() {
    if (word("NaN") || word("Infinity") || word("-Infinity")) {
      return true;
    }
    const std::size_t from = m_at;
    word("-");
    if (!word("0") && (m_at >= m_text.size() || m_text[m_at] < '1' || m_text[m_at] > '9' || !digits())) {
      m_at = from;
      return false;
    }
    const auto fails = [this, from] {
      m_at = from;
      return false;
    };
    if (word(".") && !digits()) {
      return fails();
    }
    if (word("e") || word("E")) {
      if (!word("+")) {
        word("-");
      }
      if (!digits()) {
        return fails();
      }
    }
    return true;
  }

  bool hexUnit(std::uint32_t& unit) {
    if (m_at + 4 > m_text.size()) {
      return false;
    }
    unit = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int digit = Numbers::hexDigitValue(m_text[m_at + i]);
      if (digit < 0) {
        return false;
      }
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
    }
    m_at += 4;
    return true;
  }

  // A string at its quote; its text into m_decoded when `decode`.
  bool string(bool decode) {
    m_decoded.clear();
    ++m_at;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at++];
      if (c == '"') {
        return true;
      }
      if (c != '\\') {
        if (decode) {
          m_decoded += c;
        }
        continue;
      }
      if (m_at >= m_text.size()) {
        return false;
      }
      const char escape = m_text[m_at++];
      std::uint32_t point = 0;
      switch (escape) {
      case '"':
      case '\\':
      case '/':
        point = static_cast<unsigned char>(escape);
        break;
      case 'b':
        point = '\b';
        break;
      case 'f':
        point = '\f';
        break;
      case 'n':
        point = '\n';
        break;
      case 'r':
        point = '\r';
        break;
      case 't':
        point = '\t';
        break;
      case 'u':
        if (!hexUnit(point)) {
          return false;
        }
        point = surrogatesJoined(point);
        break;
      default:
        return false;
      }
      if (decode) {
        m_decoded += Unicode::encode(point);
      }
    }
    return false;
  }

  // A high surrogate takes the low one that follows it; one without its partner is U+FFFD.
  std::uint32_t surrogatesJoined(std::uint32_t unit) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return 0xFFFD;
    }
    if (unit < 0xD800 || unit > 0xDBFF) {
      return unit;
    }
    const std::size_t from = m_at;
    std::uint32_t low = 0;
    if (word("\\u") && hexUnit(low) && low >= 0xDC00 && low <= 0xDFFF) {
      return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    m_at = from;
    return 0xFFFD;
  }

  // A member's key and its colon.
  bool key() {
    if (m_at >= m_text.size() || m_text[m_at] != '"') {
      return false;
    }
    const bool wanted = m_handler.wantsText(true);
    if (!string(wanted)) {
      return false;
    }
    m_handler.key(wanted ? std::string_view(m_decoded) : std::string_view());
    skipSpace();
    if (!word(":")) {
      return false;
    }
    skipSpace();
    return true;
  }

  std::string_view m_text;
  Handler& m_handler;
  std::size_t m_at = 0;
  std::vector<bool> m_objects; ///< one per open container, outermost first: true for an object
  bool m_opened = false;       ///< the last value was the opening of a container with members
  std::string m_decoded;       ///< the text of the last wanted string
};

} // namespace

bool read(std::string_view text, Handler& handler) {
  return ValueReader(text, handler).read();
}

} // namespace torvik::LenientJson

#include "helper/ClientLine.h"
#include "platform/Numbers.h"

#include <cstdint>
#include <utility>

namespace torvik::ClientLine {

namespace {

// What an open container is to the filter. Only the first three levels can matter (a batch, a
// request in it, that request's params); everything deeper is only read past.
enum class Role : std::uint8_t { other, batch, request, params };

// What a member's value is to the filter.
enum class Slot : std::uint8_t { none, id, method, params, name };

constexpr std::size_t kRoleDepths = 4; // depth 0 is outside every container

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendCodePoint(std::string& out, std::uint32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// An id as reply text: its received text without the spaces between tokens, and with a control
// character inside a string, which a lenient reader let through, written as its escape, so that
// the reply stays one line that strict readers take.
std::string compactId(std::string_view raw) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(raw.size());
  bool inString = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (!inString) {
      if (!isSpace(c)) {
        text += c;
      }
      inString = c == '"';
    } else if (c == '\\' && i + 1 < raw.size()) {
      text += c;
      text += raw[++i];
    } else if (static_cast<unsigned char>(c) < 0x20) {
      text += "\\u00";
      text += kHex[(c >> 4) & 0xF];
      text += kHex[c & 0xF];
    } else {
      text += c;
      inString = c != '"';
    }
  }
  return text;
}

// One pass over the line with an explicit stack, so that no depth of nesting can exhaust the
// thread's stack: one byte per open container, and a little more for the first three levels.
class LenientReader {
public:
  explicit LenientReader(std::string_view text) : m_text(text) {}

  std::optional<Read> read() {
    skipSpace();
    for (;;) {
      if (!value() || !afterValue()) {
        return std::nullopt;
      }
      if (m_objects.empty()) {
        skipSpace();
        return m_at == m_text.size() ? std::optional(std::move(m_read)) : std::nullopt;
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
      open(object, start);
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
      const Slot slot = currentSlot();
      const bool wanted = slot == Slot::method || slot == Slot::name;
      std::string decoded;
      if (!string(wanted ? &decoded : nullptr)) {
        return false;
      }
      scalar(slot, start, wanted ? &decoded : nullptr);
      return true;
    }
    if (word("null")) {
      scalar(currentSlot(), start, nullptr, true);
      return true;
    }
    if (word("true") || word("false") || number()) {
      scalar(currentSlot(), start, nullptr);
      return true;
    }
    return false;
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

  // JSON's number grammar without a limit on size, and NaN, Infinity and -Infinity, which some
  // servers' readers take.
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

  // A string at the quote; its text into `decoded` when given.
  bool string(std::string* decoded) {
    ++m_at;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at++];
      if (c == '"') {
        return true;
      }
      if (c != '\\') {
        if (decoded != nullptr) {
          *decoded += c;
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
      if (decoded != nullptr) {
        appendCodePoint(*decoded, point);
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

  // A member's key and its colon; kept where the member may matter.
  bool key() {
    if (m_at >= m_text.size() || m_text[m_at] != '"') {
      return false;
    }
    const std::size_t depth = m_objects.size();
    const Role role = roleAt(depth);
    std::string* kept = nullptr;
    if (role == Role::request || role == Role::params) {
      kept = &m_keys[depth];
      kept->clear();
    }
    if (!string(kept)) {
      return false;
    }
    skipSpace();
    if (!word(":")) {
      return false;
    }
    skipSpace();
    return true;
  }

  Role roleAt(std::size_t depth) const { return depth < kRoleDepths ? m_roles[depth] : Role::other; }

  // What the value that starts now is to the filter, from the container it is in and its key.
  Slot currentSlot() const {
    const std::size_t depth = m_objects.size();
    const Role role = roleAt(depth);
    if (role != Role::request && role != Role::params) {
      return Slot::none;
    }
    const std::string& key = m_keys[depth];
    if (role == Role::request) {
      return key == "id"       ? Slot::id
             : key == "method" ? Slot::method
             : key == "params" ? Slot::params
                               : Slot::none;
    }
    return role == Role::params && key == "name" ? Slot::name : Slot::none;
  }

  Request& request() { return m_read.requests[m_request]; }

  void open(bool object, std::size_t start) {
    const std::size_t depth = m_objects.size();
    const Slot slot = currentSlot();
    Role role = Role::other;
    if (depth == 0) {
      role = object ? Role::request : Role::batch;
      m_read.batch = !object;
    } else if (roleAt(depth) == Role::batch && object) {
      role = Role::request;
    } else if (slot == Slot::params && object) {
      role = Role::params;
    }
    // A repeated member counts with its last value, so a container in a member's place undoes
    // what an earlier value of that member said.
    switch (slot) {
    case Slot::id:
      m_capture = IdCapture{depth + 1, start, m_request};
      break;
    case Slot::method:
      request().callsTool = false;
      break;
    case Slot::params:
    case Slot::name:
      request().tool.reset();
      break;
    case Slot::none:
      break;
    }
    m_objects.push_back(object);
    if (depth + 1 < kRoleDepths) {
      m_roles[depth + 1] = role;
      m_keys[depth + 1].clear();
    }
    if (role == Role::request) {
      m_request = m_read.requests.size();
      m_read.requests.emplace_back();
    }
  }

  // Called once the closing bracket is read.
  void close() {
    if (m_capture && m_capture->depth == m_objects.size()) {
      m_read.requests[m_capture->request].id =
          compactId(m_text.substr(m_capture->start, m_at - m_capture->start));
      m_capture.reset();
    }
    m_objects.pop_back();
  }

  void scalar(Slot slot, std::size_t start, const std::string* decoded, bool isNull = false) {
    switch (slot) {
    case Slot::id:
      if (isNull) {
        request().id.reset();
      } else {
        request().id = compactId(m_text.substr(start, m_at - start));
      }
      break;
    case Slot::method:
      request().callsTool = decoded != nullptr && *decoded == "tools/call";
      break;
    case Slot::params:
      request().tool.reset();
      break;
    case Slot::name:
      if (decoded != nullptr) {
        request().tool = *decoded;
      } else {
        request().tool.reset();
      }
      break;
    case Slot::none:
      break;
    }
  }

  struct IdCapture {
    std::size_t depth; ///< the depth of the container that is the id
    std::size_t start;
    std::size_t request;
  };

  std::string_view m_text;
  std::size_t m_at = 0;
  std::vector<bool> m_objects;     ///< one per open container, outermost first: true for an object
  Role m_roles[kRoleDepths] = {};  ///< of the open containers at depths 1 to 3
  std::string m_keys[kRoleDepths]; ///< the last key read in a request or params object at that depth
  bool m_opened = false;           ///< the last value was the opening of a container with members
  std::size_t m_request = 0;       ///< the request being read
  std::optional<IdCapture> m_capture;
  Read m_read;
};

} // namespace

std::optional<Read> lenient(std::string_view line) {
  return LenientReader(line).read();
}

} // namespace torvik::ClientLine

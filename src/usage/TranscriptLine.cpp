#include "usage/TranscriptLine.h"

#include "platform/Json.h"

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace torvik {

namespace {

// ---- The reference: the line parsed as a whole document ----

// A listed key holding another JSON type than its own makes the whole line unreadable; null
// counts as absent.
enum class Member { absent, present, wrongType };

Member member(const nlohmann::json& object,
              const char* key,
              nlohmann::json::value_t type,
              const nlohmann::json*& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    return Member::absent;
  }
  if (found->type() != type) {
    return Member::wrongType;
  }
  out = &*found;
  return Member::present;
}

std::optional<std::vector<TranscriptLine::ToolUse>> decodeContent(const nlohmann::json& content) {
  std::vector<TranscriptLine::ToolUse> uses;
  for (const auto& block : content) {
    if (!block.is_object()) {
      return std::nullopt;
    }
    const nlohmann::json* type = nullptr;
    const nlohmann::json* name = nullptr;
    if (member(block, "type", nlohmann::json::value_t::string, type) != Member::present ||
        member(block, "name", nlohmann::json::value_t::string, name) == Member::wrongType) {
      return std::nullopt;
    }
    if (type->get_ref<const std::string&>() == "tool_use") {
      uses.push_back({name ? std::optional(name->get<std::string>()) : std::nullopt});
    }
  }
  return uses;
}

// ---- The single pass ----

enum class Verdict { decoded, undecodable, unsure };

// Nesting deeper than this is left to the document decode, which applies the parser's own limit.
constexpr int kDeepest = 64;

// The bytes of a JSON string that need a closer look: the closing quote, an escape, a control
// character or the start of a multi-byte UTF-8 sequence. Returns the first, or `end`.
const char* skipPlain(const char* at, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed comparison: bytes from 0x80 up count as negative, so below the space too.
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, space));
    if (const int mask = _mm_movemask_epi8(special); mask != 0) {
      return at + __builtin_ctz(static_cast<unsigned>(mask));
    }
  }
#endif
  for (; at != end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) {
      return at;
    }
  }
  return end;
}

enum class Key { timestamp, message, role, content, type, name, other };

Key keyOf(std::string_view name) {
  static constexpr std::pair<std::string_view, Key> kKeys[] = {
      {"timestamp", Key::timestamp}, {"message", Key::message}, {"role", Key::role},
      {"content", Key::content},     {"type", Key::type},       {"name", Key::name}};
  for (const auto& [text, key] : kKeys) {
    if (text == name) {
      return key;
    }
  }
  return Key::other;
}

// The text of a string value that is kept, up to a limit: past it only the fact is kept.
struct Kept {
  std::string text;
  bool truncated = false;
  bool is(std::string_view expected) const { return !truncated && text == expected; }
};

enum class Slot { absent, present, wrongType };

struct Block {
  Slot type = Slot::absent;
  Kept typeText;
  Slot name = Slot::absent;
  Kept nameText;
};

struct Message {
  Slot role = Slot::absent;
  Kept roleText;
  Slot content = Slot::absent;
  bool contentUnreadable = false; // a block that is not an object, lacks "type" or has a bad "name"
  std::vector<TranscriptLine::ToolUse> toolUses;
};

/// Validates a whole line as strict JSON (as the document parser would) while keeping only the
/// members a transcript line is read for.
class LineParser {
public:
  explicit LineParser(HistoryLines::Line& line) : m_line(line) {}

  Verdict run(TranscriptLine& out) {
    if (peek() == 0xEF) {
      return Verdict::unsure; // a byte order mark, which the document parser passes over
    }
    skipSpace();
    if (get() != '{' || !topMembers()) {
      return m_verdict;
    }
    skipSpace();
    if (peek() != -1) {
      return Verdict::undecodable;
    }
    if (m_timestamp == Slot::wrongType || m_hasMessage == Slot::wrongType) {
      return Verdict::undecodable;
    }
    if (m_hasMessage == Slot::present) {
      if (m_message.role == Slot::wrongType || m_message.content == Slot::wrongType ||
          (m_message.content == Slot::present && m_message.contentUnreadable)) {
        return Verdict::undecodable;
      }
      out.isAssistant = m_message.role == Slot::present && m_message.roleText.is("assistant");
      if (m_message.content == Slot::present) {
        out.toolUses = std::move(m_message.toolUses);
      }
    }
    if (m_timestamp == Slot::present) {
      out.timestamp = std::move(m_timestampText.text);
    }
    return Verdict::decoded;
  }

private:
  // ---- Input, piece by piece ----

  bool refill() {
    const std::string_view piece = m_line.next();
    m_at = piece.data();
    m_end = m_at + piece.size();
    return !piece.empty();
  }
  int peek() {
    if (m_at == m_end && !refill()) {
      return -1;
    }
    return static_cast<unsigned char>(*m_at);
  }
  int get() {
    const int c = peek();
    if (c >= 0) {
      ++m_at;
    }
    return c;
  }
  void skipSpace() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) {
      ++m_at;
    }
  }
  bool fail(Verdict verdict) {
    m_verdict = verdict;
    return false;
  }

  // ---- Values kept ----

  bool topMembers() {
    return members(1, true, [this](Key key) {
      if (key == Key::timestamp) {
        return stringSlot(m_timestamp, &m_timestampText, SIZE_MAX, 2);
      }
      if (key == Key::message) {
        m_message = Message{};
        return objectSlot(m_hasMessage, 2, [this] { return messageMembers(); });
      }
      return value(2);
    });
  }

  bool messageMembers() {
    return members(2, true, [this](Key key) {
      if (key == Key::role) {
        return stringSlot(m_message.role, &m_message.roleText, 16, 3);
      }
      if (key == Key::content) {
        m_message.contentUnreadable = false;
        m_message.toolUses.clear();
        if (peek() != '[') {
          return otherSlot(m_message.content, 3);
        }
        ++m_at;
        m_message.content = Slot::present;
        return contentElements();
      }
      return value(3);
    });
  }

  bool contentElements() {
    return elements(3, [this] {
      if (peek() != '{') {
        m_message.contentUnreadable = true;
        return value(4);
      }
      ++m_at;
      Block block;
      if (!blockMembers(block)) {
        return false;
      }
      if (block.type != Slot::present || block.name == Slot::wrongType) {
        m_message.contentUnreadable = true;
      } else if (block.typeText.is("tool_use")) {
        m_message.toolUses.push_back(
            {block.name == Slot::present ? std::optional(std::move(block.nameText.text)) : std::nullopt});
      }
      return true;
    });
  }

  bool blockMembers(Block& block) {
    return members(4, true, [&](Key key) {
      if (key == Key::type) {
        return stringSlot(block.type, &block.typeText, 16, 5);
      }
      if (key == Key::name) {
        return stringSlot(block.name, &block.nameText, SIZE_MAX, 5);
      }
      return value(5);
    });
  }

  // A member listed as a string: present with its text, absent when null, else of a wrong type.
  bool stringSlot(Slot& slot, Kept* kept, std::size_t limit, int depth) {
    if (peek() != '"') {
      return otherSlot(slot, depth);
    }
    ++m_at;
    *kept = Kept{};
    slot = Slot::present;
    return string(kept, limit);
  }

  template <class Members> bool objectSlot(Slot& slot, int depth, Members&& parse) {
    if (peek() != '{') {
      return otherSlot(slot, depth);
    }
    ++m_at;
    slot = Slot::present;
    return parse();
  }

  // A listed member whose value is not of its type: null reads as absent, anything else is kept
  // as a wrong type once it has been checked.
  bool otherSlot(Slot& slot, int depth) {
    if (peek() == 'n') {
      slot = Slot::absent;
      return literal("null");
    }
    slot = Slot::wrongType;
    return value(depth);
  }

  // ---- Plain JSON ----

  // The members of an object after its "{". Keys are compared only where `keyed`: elsewhere
  // their text is not needed.
  template <class Member> bool members(int depth, bool keyed, Member&& member) {
    if (depth > kDeepest) {
      return fail(Verdict::unsure);
    }
    skipSpace();
    if (peek() == '}') {
      ++m_at;
      return true;
    }
    while (true) {
      skipSpace();
      if (get() != '"') {
        return fail(Verdict::undecodable);
      }
      Key key = Key::other;
      if (keyed) {
        m_key = Kept{};
        if (!string(&m_key, 16)) {
          return false;
        }
        key = m_key.truncated ? Key::other : keyOf(m_key.text);
      } else if (!string(nullptr, 0)) {
        return false;
      }
      skipSpace();
      if (get() != ':') {
        return fail(Verdict::undecodable);
      }
      skipSpace();
      if (!member(key)) {
        return false;
      }
      skipSpace();
      const int c = get();
      if (c == '}') {
        return true;
      }
      if (c != ',') {
        return fail(Verdict::undecodable);
      }
    }
  }

  // The elements of an array after its "[".
  template <class Element> bool elements(int depth, Element&& element) {
    if (depth > kDeepest) {
      return fail(Verdict::unsure);
    }
    skipSpace();
    if (peek() == ']') {
      ++m_at;
      return true;
    }
    while (true) {
      skipSpace();
      if (!element()) {
        return false;
      }
      skipSpace();
      const int c = get();
      if (c == ']') {
        return true;
      }
      if (c != ',') {
        return fail(Verdict::undecodable);
      }
    }
  }

  // Any JSON value, checked and passed over; `depth` is the nesting it would open.
  bool value(int depth) {
    switch (peek()) {
    case '{':
      ++m_at;
      return members(depth, false, [&](Key) { return value(depth + 1); });
    case '[':
      ++m_at;
      return elements(depth, [&] { return value(depth + 1); });
    case '"':
      ++m_at;
      return string(nullptr, 0);
    case 't':
      return literal("true");
    case 'f':
      return literal("false");
    case 'n':
      return literal("null");
    default:
      return number();
    }
  }

  bool literal(std::string_view word) {
    for (const char c : word) {
      if (get() != c) {
        return fail(Verdict::undecodable);
      }
    }
    return true;
  }

  static bool isDigit(int c) { return c >= '0' && c <= '9'; }

  // A number as JSON spells it. One with an exponent, or with so many digits that it might not
  // fit a double, is left to the document parser, which refuses numbers that overflow.
  bool number() {
    int c = peek();
    if (c == '-') {
      ++m_at;
      c = peek();
    }
    std::size_t digits = 0;
    if (c == '0') {
      ++m_at;
      c = peek();
    } else if (c >= '1' && c <= '9') {
      for (; isDigit(c); c = peek()) {
        ++m_at;
        ++digits;
      }
    } else {
      return fail(Verdict::undecodable);
    }
    if (c == '.') {
      ++m_at;
      c = peek();
      if (!isDigit(c)) {
        return fail(Verdict::undecodable);
      }
      for (; isDigit(c); c = peek()) {
        ++m_at;
      }
    }
    if (c == 'e' || c == 'E' || digits > 300) {
      return fail(Verdict::unsure);
    }
    return true;
  }

  // A string after its opening quote; its text goes to `kept` when given (up to `limit` bytes).
  // Kept texts are names and words that never hold an escape: one is left to the document parser.
  bool string(Kept* kept, std::size_t limit) {
    while (true) {
      if (m_at == m_end && !refill()) {
        return fail(Verdict::undecodable);
      }
      const char* start = m_at;
      m_at = skipPlain(m_at, m_end);
      if (kept != nullptr) {
        keep(*kept, std::string_view(start, static_cast<std::size_t>(m_at - start)), limit);
      }
      if (m_at == m_end) {
        continue;
      }
      const auto c = static_cast<unsigned char>(*m_at);
      if (c == '"') {
        ++m_at;
        return true;
      }
      if (c == '\\') {
        if (kept != nullptr) {
          return fail(Verdict::unsure);
        }
        ++m_at;
        if (!escape()) {
          return false;
        }
      } else if (c < 0x20) {
        return fail(Verdict::undecodable);
      } else if (!multiByte(kept, limit)) {
        return false;
      }
    }
  }

  static void keep(Kept& kept, std::string_view bytes, std::size_t limit) {
    if (kept.truncated) {
      return;
    }
    if (bytes.size() > limit - kept.text.size()) {
      kept.truncated = true;
      kept.text.clear();
      return;
    }
    kept.text.append(bytes);
  }

  bool hex(int& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = get();
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      value = value * 16 + digit;
    }
    return true;
  }

  // An escape after its backslash; a high surrogate must be followed by an escaped low one.
  bool escape() {
    switch (get()) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return true;
    case 'u': {
      int unit = 0;
      if (!hex(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
        return fail(Verdict::undecodable);
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        int low = 0;
        if (get() != '\\' || get() != 'u' || !hex(low) || low < 0xDC00 || low > 0xDFFF) {
          return fail(Verdict::undecodable);
        }
      }
      return true;
    }
    default:
      return fail(Verdict::undecodable);
    }
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no surrogates,
  // nothing above U+10FFFF).
  bool multiByte(Kept* kept, std::size_t limit) {
    const int lead = get();
    int more = 0;
    int low = 0x80;
    int high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead == 0xE0) {
      more = 2;
      low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
      more = 2;
    } else if (lead == 0xED) {
      more = 2;
      high = 0x9F;
    } else if (lead == 0xF0) {
      more = 3;
      low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      more = 3;
    } else if (lead == 0xF4) {
      more = 3;
      high = 0x8F;
    } else {
      return fail(Verdict::undecodable);
    }
    char sequence[4] = {static_cast<char>(lead)};
    for (int i = 1; i <= more; ++i) {
      const int c = get();
      if (c < low || c > high) {
        return fail(Verdict::undecodable);
      }
      sequence[i] = static_cast<char>(c);
      low = 0x80;
      high = 0xBF;
    }
    if (kept != nullptr) {
      keep(*kept, std::string_view(sequence, static_cast<std::size_t>(more) + 1), limit);
    }
    return true;
  }

  HistoryLines::Line& m_line;
  const char* m_at = nullptr;
  const char* m_end = nullptr;
  Verdict m_verdict = Verdict::undecodable;
  Kept m_key;
  Slot m_timestamp = Slot::absent;
  Kept m_timestampText;
  Slot m_hasMessage = Slot::absent;
  Message m_message;
};

} // namespace

std::optional<TranscriptLine> TranscriptLine::decodeDocument(std::string_view text) {
  const auto object = Json::parseObject(text);
  if (!object) {
    return std::nullopt;
  }
  TranscriptLine line;
  const nlohmann::json* timestamp = nullptr;
  const nlohmann::json* message = nullptr;
  if (member(*object, "timestamp", nlohmann::json::value_t::string, timestamp) == Member::wrongType ||
      member(*object, "message", nlohmann::json::value_t::object, message) == Member::wrongType) {
    return std::nullopt;
  }
  if (timestamp) {
    line.timestamp = timestamp->get<std::string>();
  }
  if (message) {
    const nlohmann::json* role = nullptr;
    const nlohmann::json* content = nullptr;
    if (member(*message, "role", nlohmann::json::value_t::string, role) == Member::wrongType ||
        member(*message, "content", nlohmann::json::value_t::array, content) == Member::wrongType) {
      return std::nullopt;
    }
    line.isAssistant = role && role->get_ref<const std::string&>() == "assistant";
    if (content) {
      line.toolUses = decodeContent(*content);
      if (!line.toolUses) {
        return std::nullopt;
      }
    }
  }
  return line;
}

std::optional<TranscriptLine> TranscriptLine::decode(HistoryLines::Line& line) {
  TranscriptLine decoded;
  switch (LineParser(line).run(decoded)) {
  case Verdict::decoded:
    if (line.failed()) {
      return std::nullopt;
    }
    return decoded;
  case Verdict::undecodable:
    return std::nullopt;
  case Verdict::unsure:
    break;
  }
  std::string storage;
  const auto text = line.whole(storage);
  return text ? decodeDocument(*text) : std::nullopt;
}

std::optional<TranscriptLine> TranscriptLine::decode(std::string_view text) {
  HistoryLines::Line line(text);
  return decode(line);
}

} // namespace torvik

/*
 * Decodes a transcript line in one pass, checking its JSON while keeping only the listed members.
 * Nested callbacks follow the shape of the line, from the top object through the message and its
 * content to each block, and record in slots what was found. A wrong type does not stop the pass:
 * the slots are judged once the end is reached, because a repeated key may still replace an
 * earlier value. The result is written only after that, so it stays untouched unless the verdict
 * is decoded.
 */
#include "usage/TranscriptLineParser.h"

#include "usage/JsonLineReader.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik::TranscriptLineParser {

namespace {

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

using Kept = JsonLineReader::Kept;

// How a listed member was last seen; a text kept beside it counts only while the slot is present,
// since a later null leaves the old text in place.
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

/// Keeps only the members a transcript line is read for while the whole line is checked.
class LineParser : public JsonLineReader {
public:
  explicit LineParser(HistoryLines::Line& line) : JsonLineReader(line) {}

  Verdict run(TranscriptLine& out) {
    if (peek() == 0xEF) {
      return Verdict::unsure; // a byte order mark, which the document parser passes over
    }
    skipSpace();
    // When the first byte is no brace, nothing has set a verdict and its initial value,
    // undecodable, is returned.
    if (get() != '{' || !topMembers()) {
      return verdict();
    }
    skipSpace();
    // Only space may follow the closing brace: {} {} is undecodable.
    if (peek() != -1) {
      return Verdict::undecodable;
    }
    // With {"timestamp":1,"timestamp":"x"} the slot has gone from wrongType to present by now, and
    // the line decodes.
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
  bool topMembers() {
    // Depth 1 is the line's object, 2 the message, 3 the content array, 4 a block and 5 a value
    // inside a block; value() gets the depth its value would open, so one limit holds for the
    // whole line.
    return members(1, true, [this](std::string_view name) {
      const Key key = keyOf(name);
      if (key == Key::timestamp) {
        return stringSlot(m_timestamp, &m_timestampText, SIZE_MAX, 2);
      }
      if (key == Key::message) {
        // A repeated message starts afresh, or {"message":{"role":"assistant"},"message":{}} would
        // still count as the assistant's.
        m_message = Message{};
        return objectSlot(m_hasMessage, 2, [this] { return messageMembers(); });
      }
      return value(2);
    });
  }

  bool messageMembers() {
    return members(2, true, [this](std::string_view name) {
      const Key key = keyOf(name);
      if (key == Key::role) {
        // 16 bytes hold "assistant" (9) whole; a longer role is cut and matches nothing.
        return stringSlot(m_message.role, &m_message.roleText, 16, 3);
      }
      if (key == Key::content) {
        m_message.contentUnreadable = false;
        m_message.toolUses.clear();
        if (peek() != '[') {
          return otherSlot(m_message.content, 3);
        }
        advance();
        m_message.content = Slot::present;
        return contentElements();
      }
      return value(3);
    });
  }

  bool contentElements() {
    return elements(3, [this] {
      if (peek() != '{') {
        // The element is only marked and still read through, since its JSON must be checked and a
        // later content may replace this one.
        m_message.contentUnreadable = true;
        return value(4);
      }
      advance();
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
    return members(4, true, [&](std::string_view name) {
      const Key key = keyOf(name);
      if (key == Key::type) {
        return stringSlot(block.type, &block.typeText, 16, 5);
      }
      if (key == Key::name) {
        // The name is passed on to the caller and so kept at full length, while the type is only
        // compared.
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
    // A repeated key begins again with an empty text and a cleared truncated flag.
    advance();
    *kept = Kept{};
    slot = Slot::present;
    return string(kept, limit);
  }

  template <class Members> bool objectSlot(Slot& slot, int depth, Members&& parse) {
    if (peek() != '{') {
      return otherSlot(slot, depth);
    }
    advance();
    slot = Slot::present;
    return parse();
  }

  // A listed member whose value is not of its type: null reads as absent, anything else is kept
  // as a wrong type once it has been checked.
  bool otherSlot(Slot& slot, int depth) {
    // No other JSON value begins with n, so one byte decides and literal() checks the word.
    if (peek() == 'n') {
      slot = Slot::absent;
      return literal("null");
    }
    slot = Slot::wrongType;
    return value(depth);
  }

  Slot m_timestamp = Slot::absent;
  Kept m_timestampText;
  Slot m_hasMessage = Slot::absent;
  Message m_message;
};

} // namespace

Verdict parse(HistoryLines::Line& line, TranscriptLine& into) {
  return LineParser(line).run(into);
}

} // namespace torvik::TranscriptLineParser

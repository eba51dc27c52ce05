// Flow collections ("[a, b]", "{k: v}") of the YAML block reader, possibly spread over lines.

#include "formats/YAMLBlockParser.h"
#include "platform/ScopeGuard.h"

namespace torvik::YAMLBlock::detail {

namespace {

// Reads a flow collection that Parser::flow has joined into one line of text. First
// stripFlowComment cleans each source line and FlowBalance counts brackets until the outermost one
// closes, then FlowReader turns the joined text into a Node by recursive descent. Its methods
// share one cursor, m_pos, and each leaves it just behind what it read. A failure at any depth
// comes back as nothing for the whole collection, and the block reader then takes the text as a
// plain scalar.
bool isFlowIndicator(char c) {
  return c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// A quote opens a quoted run only where a flow value can start.
bool opensQuotedRun(char previous) {
  return previous == '[' || previous == '{' || previous == ',' || previous == ':' || isSpaceOrTab(previous);
}

// Holds only a view, so the text must outlive the reader; the nodes it returns own copies. Text
// behind the closed outermost bracket is not looked at: "[a] b" reads as the list "[a]".
class FlowReader {
public:
  explicit FlowReader(std::string_view text) : m_text(text) {}

  std::optional<Node> value() {
    ++m_depth;
    const ScopeGuard leave([this] { --m_depth; });
    // Each nested collection and each value after a colon takes one level, so deeply nested input
    // ends here instead of exhausting the stack.
    if (m_depth > kMaxDepth) {
      return std::nullopt;
    }
    skipSpace();
    skipProperties();
    if (atEnd()) {
      return std::nullopt;
    }
    const char c = peek();
    if (c == '[') {
      return sequence();
    }
    if (c == '{') {
      return mapping();
    }
    if (c == '"' || c == '\'') {
      auto text = quoted();
      return text ? std::optional<Node>(Node::scalar(std::move(*text))) : std::nullopt;
    }
    // Colons do not end a plain value, only flow indicators do: in "{u: a:b}" the value is "a:b".
    // The result can be empty without the cursor moving, which is why the loops of the callers
    // check for progress.
    const std::size_t start = m_pos;
    while (!atEnd() && !isFlowIndicator(peek())) {
      ++m_pos;
    }
    return Node::scalar(std::string(trimmed(m_text.substr(start, m_pos - start))));
  }

private:
  bool atEnd() const { return m_pos >= m_text.size(); }
  // Needs a preceding atEnd() check, as the index is not tested here.
  char peek() const { return m_text[m_pos]; }

  void skipSpace() {
    while (!atEnd() && isSpaceOrTab(peek())) {
      ++m_pos;
    }
  }

  // Tags and anchors are dropped; aliases ("*a") stay text.
  void skipProperties() {
    while (!atEnd() && (peek() == '!' || peek() == '&')) {
      while (!atEnd() && !isSpaceOrTab(peek()) && !isFlowIndicator(peek())) {
        ++m_pos;
      }
      skipSpace();
    }
  }

  // Expects the cursor on the opening quote. For "ab" in double quotes at position 0, start is 1,
  // close is 2 and the cursor ends at 4. Without a closing quote the cursor stays put.
  std::optional<std::string> quoted() {
    const bool isDouble = peek() == '"';
    const std::size_t start = m_pos + 1;
    const auto close = closingQuote(m_text.substr(start), isDouble);
    if (!close) {
      return std::nullopt;
    }
    const std::string_view inner = m_text.substr(start, *close);
    m_pos = start + *close + 1;
    return isDouble ? unescape(inner) : undoubleSingleQuotes(inner);
  }

  // A plain key or sequence item: up to a flow indicator or a ":" that ends a key.
  std::string plainItem() {
    const std::size_t start = m_pos;
    while (!atEnd() && !isFlowIndicator(peek())) {
      if (peek() == ':') {
        const std::size_t next = m_pos + 1;
        if (next >= m_text.size() || m_text[next] == ' ' || m_text[next] == ',' || m_text[next] == '}' ||
            m_text[next] == ']') {
          break;
        }
      }
      ++m_pos;
    }
    return std::string(trimmed(m_text.substr(start, m_pos - start)));
  }

  // The value after a key's ":" — empty when the entry ends right there.
  std::optional<Node> valueAfterColon(char closer) {
    ++m_pos;
    skipSpace();
    if (!atEnd() && (peek() == ',' || peek() == closer)) {
      return Node::scalar("");
    }
    return value();
  }

  std::optional<Node> sequence() {
    ++m_pos;
    std::vector<Node> items;
    while (true) {
      skipSpace();
      // The text ran out before the closing bracket, so the list cannot be read.
      if (atEnd()) {
        return std::nullopt;
      }
      if (peek() == ']') {
        ++m_pos;
        return Node::sequence(std::move(items));
      }
      // Commas are merely stepped over: "[a,,b,]" has two items, and no empty ones arise.
      if (peek() == ',') {
        ++m_pos;
        continue;
      }
      // Taken before the tags are skipped, so a tag alone counts as progress and "[!t]" yields one
      // empty item.
      const std::size_t start = m_pos;
      skipProperties();
      if (atEnd()) {
        return std::nullopt;
      }
      std::optional<Node> item;
      if (peek() == '[' || peek() == '{') {
        item = value();
        if (!item) {
          return std::nullopt;
        }
      } else {
        std::string text;
        if (peek() == '"' || peek() == '\'') {
          auto quotedText = quoted();
          if (!quotedText) {
            return std::nullopt;
          }
          text = std::move(*quotedText);
        } else {
          text = plainItem();
        }
        // Looks past blanks for a colon. With one, the item becomes a mapping of a single pair, so
        // "[a: 1, b]" holds a mapping and a scalar; without one, the cursor returns to the end of
        // the item.
        const std::size_t afterItem = m_pos;
        skipSpace();
        if (!atEnd() && peek() == ':') {
          auto pairValue = valueAfterColon(']');
          if (!pairValue) {
            return std::nullopt;
          }
          std::vector<Node::Pair> pairs;
          pairs.push_back({std::move(text), std::move(*pairValue)});
          item = Node::mapping(std::move(pairs));
        } else {
          m_pos = afterItem;
          item = Node::scalar(std::move(text));
        }
      }
      // A stray "}" is consumed by none of the branches above, and without this check the loop
      // would never end.
      if (m_pos == start) {
        return std::nullopt;
      }
      items.push_back(std::move(*item));
    }
  }

  std::optional<Node> mapping() {
    ++m_pos;
    std::vector<Node::Pair> pairs;
    while (true) {
      skipSpace();
      if (atEnd()) {
        return std::nullopt;
      }
      if (peek() == '}') {
        ++m_pos;
        return Node::mapping(std::move(pairs));
      }
      if (peek() == ',') {
        ++m_pos;
        continue;
      }
      const std::size_t start = m_pos;
      std::string key;
      if (peek() == '"' || peek() == '\'') {
        auto quotedKey = quoted();
        if (!quotedKey) {
          return std::nullopt;
        }
        key = std::move(*quotedKey);
      } else {
        key = plainItem();
      }
      skipSpace();
      // A key without a colon keeps this empty value: "{a, b: 1}" gives "a" the empty text.
      Node pairValue = Node::scalar("");
      if (!atEnd() && peek() == ':') {
        auto read = valueAfterColon('}');
        if (!read) {
          return std::nullopt;
        }
        pairValue = std::move(*read);
      }
      // An opening bracket in key position, as in "{[a]: 1}", is not consumed by plainItem, so the
      // mapping is given up here rather than looping forever.
      if (m_pos == start) {
        return std::nullopt;
      }
      pairs.push_back({std::move(key), std::move(pairValue)});
    }
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
  int m_depth = 0;
};

} // namespace

std::string_view stripFlowComment(std::string_view line) {
  char quote = 0;
  bool escaped = false;
  // The line start counts as a blank, so a quote in the first column opens a run. The apostrophe
  // in "it's" follows a letter and opens none.
  char previous = ' ';
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (escaped) {
        escaped = false;
      } else if (quote == '"' && c == '\\') {
        escaped = true;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '#' && (i == 0 || isSpaceOrTab(previous))) {
      return trimmed(line.substr(0, i));
    } else if ((c == '"' || c == '\'') && opensQuotedRun(previous)) {
      quote = c;
    }
    previous = c;
  }
  return trimmed(line);
}

// State carries over between calls, so a collection can be fed line by line. The first text must
// begin with the opening bracket, which keeps depth above zero until the end. "[a, {b" leaves
// depth 2, and feeding "}]" then returns true.
bool FlowBalance::feed(std::string_view text) {
  for (char c : text) {
    if (quote) {
      if (escaped) {
        escaped = false;
      } else if (quote == '"' && c == '\\') {
        escaped = true;
      } else if (c == quote) {
        quote = 0;
      }
    } else if ((c == '"' || c == '\'') && opensQuotedRun(previous)) {
      quote = c;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // Kinds of bracket are not compared, so "[}" counts as complete here and is rejected later
      // by FlowReader.
      if (--depth == 0) {
        return true;
      }
    }
    previous = c;
  }
  return false;
}

std::optional<Node> readFlow(std::string_view text) {
  return FlowReader(text).value();
}

} // namespace torvik::YAMLBlock::detail

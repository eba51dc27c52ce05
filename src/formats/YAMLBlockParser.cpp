// Block structure of the YAML block reader: mappings, sequences and the scalars that start on
// a line of their own.

#include "formats/YAMLBlockParser.h"

#include "platform/ScopeGuard.h"

namespace torvik::YAMLBlock::detail {

namespace {

// Turns a YAML text into a tree by recursive descent over a list of cleaned lines. The constructor
// prepares the lines, root() finds the first one with content, and block() decides whether a
// sequence, a mapping or a scalar starts there; mappings and sequences come back through nested(),
// inlineValue() or block() for their values. The methods share the cursor m_pos and leave it on
// the first line they did not consume. Indentation is signed because the root has the parent -1. A
// reader that returns nothing has not moved the cursor, so the same line can be read again as
// plain text.
long lineIndent(std::string_view line) {
  return static_cast<long>(YAMLBlock::indent(line));
}

// A line shorter than the indentation gives an empty view, since substr would throw for a start
// beyond the end.
std::string_view restAfter(std::string_view line, long indent) {
  const auto skip = static_cast<std::size_t>(indent);
  return skip < line.size() ? line.substr(skip) : std::string_view();
}

// Such lines are blanked wherever they stand, so "a: 1", "---", "b: 2" read as one mapping with
// two pairs. A line like "--- text" is no marker and stays.
bool isDocumentMarker(std::string_view line) {
  return line.starts_with('%') || line == "---" || line == "..." || line.starts_with("--- #") ||
         line.starts_with("... #");
}

bool beginsComment(std::string_view text) {
  return !text.empty() && text.front() == '#';
}

// Drops the first `count` code points of a text (fewer when it is shorter).
std::string_view dropCodePoints(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) {
    ++i;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and must go with their lead byte, or
    // the rest would start in the middle of a character.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
      ++i;
    }
  }
  return text.substr(i);
}

} // namespace

Parser::Parser(std::string_view input) {
  std::string text;
  text.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one stays in the text.
    if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
      continue;
    }
    text += input[i];
  }
  // The byte order mark would otherwise become part of the first key.
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.erase(0, 3);
  }
  // The final line feed is removed so that it does not produce an extra empty line, but
  // blockScalar() must still know about it to count line breaks.
  m_endsWithNewline = text.ends_with('\n');
  if (m_endsWithNewline) {
    text.pop_back();
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (isDocumentMarker(line)) {
      line.clear();
    }
    m_lines.push_back(std::move(line));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
}

std::optional<Node> Parser::root() {
  const auto first = nextSignificant(0);
  if (!first) {
    return std::nullopt;
  }
  m_pos = *first;
  // With -1 as parent, even lines in column 0 count as deeper, so a root scalar can run on there.
  // One block is read, and lines after its end are left alone.
  return block(lineIndent(m_lines[m_pos]), -1);
}

bool Parser::isSignificant(std::size_t index) const {
  const std::string_view text = trimmed(m_lines[index]);
  return !text.empty() && !beginsComment(text);
}

std::optional<std::size_t> Parser::nextSignificant(std::size_t from) const {
  for (std::size_t i = from; i < m_lines.size(); ++i) {
    if (isSignificant(i)) {
      return i;
    }
  }
  return std::nullopt;
}

// Stops at the first content line indented by deeperThan or less; blank lines and comments are
// passed over at any indentation.
void Parser::skip(long deeperThan) {
  while (m_pos < m_lines.size()) {
    if (isSignificant(m_pos) && lineIndent(m_lines[m_pos]) <= deeperThan) {
      return;
    }
    ++m_pos;
  }
}

Node Parser::block(long indent, long parent) {
  ++m_depth;
  const ScopeGuard leave([this] { --m_depth; });
  if (m_depth > kMaxDepth) {
    // The current line stands at this indentation, so skip() would stop on it at once without this
    // step. The too deep block becomes an empty scalar.
    ++m_pos;
    skip(indent);
    return Node::scalar("");
  }
  const std::string_view rest = restAfter(m_lines[m_pos], indent);
  // Must be tested before splitKey, which would read "- a: 1" as the key "- a".
  if (isSequenceItem(rest)) {
    return sequence(indent);
  }
  if (splitKey(rest)) {
    return mapping(indent);
  }
  return inlineValue(std::string(rest), parent, false);
}

Node Parser::mapping(long indent) {
  std::vector<Node::Pair> pairs;
  while (true) {
    const auto next = nextSignificant(m_pos);
    if (!next || lineIndent(m_lines[*next]) < indent) {
      break;
    }
    m_pos = *next;
    const std::string_view line = m_lines[m_pos];
    const std::string_view rest = restAfter(line, indent);
    // Deeper lines can turn up here because a comment ends a plain value: after "a: x # c", an
    // indented "more" is no continuation and no key, so it is dropped.
    auto split = lineIndent(line) > indent || isSequenceItem(rest) ? std::nullopt : splitKey(rest);
    if (!split) {
      // A line that does not fit here is passed over with everything below it.
      ++m_pos;
      skip(indent);
      continue;
    }
    const std::string_view valueText = dropSpacesAndTabs(split->value);
    const std::string_view value = trimmed(valueText);
    Node node;
    // With "a:" or "a: # note" the value is on the lines below, if there is one.
    if (!value.empty() && !beginsComment(valueText)) {
      node = inlineValue(std::string(valueText), indent, true);
    } else {
      ++m_pos;
      node = nested(indent, true);
    }
    pairs.push_back({std::move(split->key), std::move(node)});
  }
  return Node::mapping(std::move(pairs));
}

Node Parser::sequence(long indent) {
  std::vector<Node> items;
  while (true) {
    const auto next = nextSignificant(m_pos);
    // A dash in another column does not belong to this list, so the cursor stays on it for the
    // enclosing block.
    if (!next || lineIndent(m_lines[*next]) != indent || !isSequenceItem(restAfter(m_lines[*next], indent))) {
      break;
    }
    m_pos = *next;
    std::string_view item = restAfter(m_lines[m_pos], indent).substr(1);
    // Spaces after the dash count towards the column of the item, tabs do not.
    long spaces = 0;
    while (!item.empty() && item.front() == ' ') {
      item.remove_prefix(1);
      ++spaces;
    }
    while (!item.empty() && item.front() == '\t') {
      item.remove_prefix(1);
    }
    const std::string_view itemText = trimmed(item);
    if (itemText.empty() || beginsComment(item)) {
      ++m_pos;
      // A dash in the same column is the next item, not a nested list, so level lists are not
      // allowed here.
      items.push_back(nested(indent, false));
    } else if (isSequenceItem(item) || splitKey(item)) {
      // "- key: value" and "- - x": the dash becomes indentation, so the item is a mapping or a
      // sequence whose further lines stand at the column of its first key or dash.
      const long column = spaces + indent + 1;
      std::string rewritten(static_cast<std::size_t>(column), ' ');
      rewritten.append(item);
      // The new text is built first because item is a view into the string replaced here. For "-
      // a: 1" at indent 0, column is 2 and the line becomes "  a: 1", which block() reads again
      // from the same cursor.
      m_lines[m_pos] = std::move(rewritten);
      items.push_back(block(column, indent));
    } else {
      items.push_back(inlineValue(std::string(item), indent, false));
    }
  }
  return Node::sequence(std::move(items));
}

Node Parser::nested(long parent, bool allowLevelList) {
  const auto next = nextSignificant(m_pos);
  if (!next) {
    return Node::scalar("");
  }
  const long nextIndent = lineIndent(m_lines[*next]);
  if (nextIndent > parent) {
    m_pos = *next;
    return block(nextIndent, parent);
  }
  // A key's list written at the key's own column.
  if (allowLevelList && nextIndent == parent && isSequenceItem(restAfter(m_lines[*next], parent))) {
    m_pos = *next;
    return sequence(parent);
  }
  // The next line belongs to an enclosing block, so the value is empty and the cursor does not
  // move.
  return Node::scalar("");
}

// The parameter owns the text because the views below, including the pieces in quoted(), point
// into it.
Node Parser::inlineValue(std::string owned, long parent, bool levelList) {
  std::string_view text = owned;
  // Tags and anchors are dropped, one after another, before the value is read.
  while (!text.empty() && (text.front() == '!' || text.front() == '&')) {
    const std::size_t blank = text.find_first_of(" \t");
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : trimmed(text.substr(blank));
    // A tag with nothing behind it describes the value on the following lines: "a: !t" may be
    // followed by a nested mapping.
    if (rest.empty() || beginsComment(rest)) {
      ++m_pos;
      return nested(parent, levelList);
    }
    text = rest;
  }
  if (text.empty()) {
    return plain(text, parent);
  }
  const char first = text.front();
  if (first == '"' || first == '\'') {
    if (auto node = quoted(text, first == '"')) {
      return std::move(*node);
    }
  } else if (first == '|' || first == '>') {
    if (const auto header = blockHeader(text)) {
      return blockScalar(*header, parent);
    }
  } else if (first == '[' || first == '{') {
    if (auto node = flow(text)) {
      return std::move(*node);
    }
  }
  return plain(text, parent);
}

// Lines deeper than the parent continue the value even if they look like keys: "a: x" followed by
// an indented "b: 1" gives "x b: 1".
Node Parser::plain(std::string_view text, long parent) {
  const auto [firstLine, hadComment] = stripComment(text);
  std::string value(firstLine);
  ++m_pos;
  if (hadComment) {
    return Node::scalar(std::move(value));
  }
  std::size_t blankLines = 0;
  for (std::size_t i = m_pos; i < m_lines.size(); ++i) {
    const std::string_view line = m_lines[i];
    const std::string_view lineText = trimmed(line);
    if (lineText.empty()) {
      ++blankLines;
      continue;
    }
    if (lineIndent(line) <= parent || beginsComment(lineText)) {
      break;
    }
    const auto [continuation, endsInComment] = stripComment(line);
    // One line break folds to a space, and blank lines become that many line breaks: "x", "y", a
    // blank line, "z" gives "x y", a line feed and "z".
    if (blankLines == 0) {
      value += ' ';
    } else {
      value.append(blankLines, '\n');
    }
    value += continuation;
    blankLines = 0;
    // Moves only after an accepted line, so trailing blank lines are left to the caller.
    m_pos = i + 1;
    if (endsInComment) {
      break;
    }
  }
  return Node::scalar(std::move(value));
}

std::optional<Node> Parser::quoted(std::string_view text, bool isDouble) {
  std::vector<std::string_view> pieces;
  std::string_view piece = text.substr(1);
  std::size_t line = m_pos;
  while (true) {
    if (const auto close = closingQuote(piece, isDouble)) {
      pieces.push_back(piece.substr(0, *close));
      break;
    }
    pieces.push_back(piece);
    ++line;
    // Bounds how far an unclosed quote can search. The cursor is still on the first line, so the
    // caller can fall back to plain text.
    if (line >= m_lines.size() || line - m_pos > kMaxRunOnLines) {
      return std::nullopt;
    }
    piece = m_lines[line];
  }
  m_pos = line + 1;
  return Node::scalar(foldQuoted(std::move(pieces), isDouble));
}

Node Parser::blockScalar(const BlockHeader& header, long parent) {
  ++m_pos;
  const long parentIndent = parent < 0 ? 0 : parent;
  long contentIndent = 0;
  // An explicit indentation is relative to the parent: "|2" below a key in column 2 means content
  // in column 4.
  if (header.explicitIndent) {
    contentIndent = *header.explicitIndent + parentIndent;
  } else {
    for (std::size_t i = m_pos; i < m_lines.size(); ++i) {
      // Only blank lines are passed over; a line starting with "#" is content in a block scalar
      // and can set the indentation.
      if (!isBlank(m_lines[i])) {
        contentIndent = lineIndent(m_lines[i]);
        break;
      }
    }
  }
  // If the first line with text is no deeper than the parent, it is already the next key or item
  // and the scalar is empty.
  const bool canHaveContent = contentIndent > parent;
  std::vector<std::string> lines;
  while (m_pos < m_lines.size()) {
    const std::string_view line = m_lines[m_pos];
    if (isBlank(line)) {
      // Blanks beyond the content indentation are kept. They may be multi-byte spaces, so they are
      // counted in code points.
      lines.emplace_back(dropCodePoints(line, static_cast<std::size_t>(contentIndent)));
    } else if (!canHaveContent || lineIndent(line) < contentIndent) {
      break;
    } else {
      lines.emplace_back(line.substr(static_cast<std::size_t>(contentIndent)));
    }
    ++m_pos;
  }
  std::size_t removed = 0;
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
    ++removed;
  }
  // Counts the line breaks in the gathered lines. It is signed because a header that ends the text
  // without a line feed gives -1 after the correction below.
  long breaks = static_cast<long>(lines.size() + removed);
  if (m_pos >= m_lines.size() && !m_endsWithNewline) {
    --breaks;
  }
  if (lines.empty()) {
    return Node::scalar(header.chomp == '+' && breaks > 0
                            ? std::string(static_cast<std::size_t>(breaks), '\n')
                            : std::string());
  }
  std::string body;
  if (header.literal) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        body += '\n';
      }
      body += lines[i];
    }
  } else {
    body = foldBlock(lines);
  }
  // The breaks between content lines are already in the body. For "x" plus one empty line, breaks
  // and trailing are both 2: "+" keeps two, clip keeps one and "-" none.
  const long trailing = breaks - static_cast<long>(lines.size() - 1);
  if (header.chomp == '+' && trailing > 0) {
    body.append(static_cast<std::size_t>(trailing), '\n');
  } else if (header.chomp == 0 && trailing > 0) {
    body += '\n';
  }
  return Node::scalar(std::move(body));
}

std::optional<Node> Parser::flow(std::string_view text) {
  const std::string_view first = stripFlowComment(text);
  FlowBalance balance;
  std::string joined(first);
  std::size_t line = m_pos;
  bool complete = balance.feed(first);
  while (!complete) {
    ++line;
    if (line >= m_lines.size() || line - m_pos > kMaxRunOnLines) {
      return std::nullopt;
    }
    const std::string_view more = stripFlowComment(m_lines[line]);
    joined += ' ';
    joined += more;
    // The joining space is fed too, so that a quote at the start of the next line follows a blank
    // and opens a run, just as it does in the joined text.
    complete = balance.feed(" ") || balance.feed(more);
  }
  auto node = readFlow(joined);
  // Balanced brackets can still be unreadable, so the cursor moves only once there is a node.
  if (node) {
    m_pos = line + 1;
  }
  return node;
}

} // namespace torvik::YAMLBlock::detail

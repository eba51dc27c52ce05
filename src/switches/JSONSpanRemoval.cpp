// Removing members and elements: the comma that goes with the removed value goes too, and the
// comments around it stay.
#include "switches/JSONSpanEditor.h"
#include "switches/JSONSpanEditorSteps.h"
#include "switches/JSONSpanText.h"

namespace torvik::JSONSpanEditor {

namespace {

using detail::Splice;

/// True when a "//" or "/*" lies wholly inside the byte range.
bool hasComment(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i + 1 < to; ++i) {
    if (text[i] == '/' && (text[i + 1] == '/' || text[i + 1] == '*')) {
      return true;
    }
  }
  return false;
}

/// Deleting the first of several values (keys or elements start at `first` and `next`, the
/// first value ends at `end`): up to what follows its comma, so that whatever precedes it stays.
Splice removeFirst(std::string_view text, std::size_t first, std::size_t end, std::size_t next) {
  const std::size_t comma = detail::skipWhitespace(text, end, next);
  if (comma < next && text[comma] == ',') {
    return {first, detail::skipWhitespace(text, comma + 1, next), {}};
  }
  return {first, next, {}};
}

/// True when the line break at `lineBreak` ends a "//" comment that starts in the trivia from
/// `from` on (whitespace, commas and comments only).
bool endsLineComment(std::string_view text, std::size_t from, std::size_t lineBreak) {
  std::size_t i = from;
  while (i < lineBreak) {
    if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const std::size_t end = text.find('\n', i);
      if (end == lineBreak) {
        return true;
      }
      i = end == std::string_view::npos ? text.size() : end;
    } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      ++i;
    }
  }
  return false;
}

/// True when the rest of the line from `from` holds only spaces and tabs: text that may join a
/// comment's line without ending up inside the comment (another comment would join its text).
bool mayJoinCommentLine(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  // Only a line feed ends a "//" comment; a carriage return on its own does not.
  return i == text.size() || text[i] == '\n' || text.substr(i, 2) == "\r\n";
}

/// The splices that remove a later member (index > 0) whose key and value span the bytes
/// [key, end); `previousEnd` ends the member before it, `nextKey` starts the one after it.
std::vector<Splice> removeLater(std::string_view text,
                                std::size_t previousEnd,
                                std::size_t key,
                                std::size_t end,
                                std::optional<std::size_t> nextKey) {
  if (hasComment(text, previousEnd, key)) {
    // Cut from the line break that ends the comment's line, so the comment keeps its line.
    std::size_t cut = key;
    while (cut > previousEnd && (text[cut - 1] == ' ' || text[cut - 1] == '\t')) {
      --cut;
    }
    std::size_t afterBreak = cut;
    if (cut > previousEnd && text[cut - 1] == '\n') {
      --cut;
      if (cut > previousEnd && text[cut - 1] == '\r') {
        --cut;
      }
    }
    // Whatever follows the cut moves up to the end of the comment's line. When that line ends in
    // a "//" comment and more than a trailing comma would follow, keep the line break: the
    // comment would otherwise swallow a closing brace or the next member.
    const auto keepBreak = [&](std::size_t deletedTo) {
      return afterBreak != cut && endsLineComment(text, previousEnd, afterBreak - 1) &&
             !mayJoinCommentLine(text, deletedTo);
    };
    // A member followed by a comma takes that comma with it: a member with one after it, or a last
    // one with a trailing comma, which the member before it then keeps as its own.
    const std::size_t own = detail::skipWhitespace(text, end, nextKey.value_or(text.size()));
    if (own < text.size() && text[own] == ',') {
      return {{keepBreak(own + 1) ? afterBreak : cut, own + 1, {}}};
    }
    if (!nextKey) {
      const std::size_t comma = detail::skipWhitespace(text, previousEnd, key);
      if (comma < cut && text[comma] == ',') {
        return {{keepBreak(end) ? afterBreak : cut, end, {}}, {comma, comma + 1, {}}};
      }
    }
  }
  return {{previousEnd, end, {}}};
}

} // namespace

Expected<Removal, EditError>
removeMember(std::string_view text, const Path& objectPath, std::string_view key) {
  const std::optional<JSONSpan> root = parse(text);
  if (!root) {
    return Unexpected(EditError::notJSON());
  }
  return removeMember(text, *root, objectPath, key);
}

Expected<Removal, EditError>
removeMember(std::string_view text, const JSONSpan& root, const Path& objectPath, std::string_view key) {
  Path memberPath = objectPath;
  memberPath.emplace_back(key);
  const JSONSpan* object = root.value(objectPath);
  if (object == nullptr || !object->isObject()) {
    return Unexpected(EditError::missing(detail::dotted(memberPath)));
  }
  const auto& members = object->members;
  std::size_t index = 0;
  while (index < members.size() && members[index].key != key) {
    ++index;
  }
  if (index == members.size()) {
    return Unexpected(EditError::missing(detail::dotted(memberPath)));
  }
  const JSONSpan::Member& removed = members[index];
  const bool hasNext = index + 1 < members.size();
  const std::vector<std::size_t> at = detail::byteOffsets(
      text, {object->start, object->end, removed.keyStart, removed.value.start, removed.value.end,
             index > 0 ? members[index - 1].value.end : 0, hasNext ? members[index + 1].keyStart : 0});
  const std::size_t open = at[0], close = at[1], keyStart = at[2], valueStart = at[3], valueEnd = at[4];
  const std::size_t previousEnd = at[5], nextKey = at[6];

  std::vector<Splice> splices;
  if (members.size() == 1) {
    splices.push_back({open + 1, close - 1, {}});
  } else if (index == 0) {
    splices.push_back(removeFirst(text, keyStart, valueEnd, nextKey));
  } else {
    splices = removeLater(text, previousEnd, keyStart, valueEnd,
                          hasNext ? std::optional<std::size_t>(nextKey) : std::nullopt);
  }
  return Removal{detail::applySplices(text, std::move(splices)),
                 std::string(text.substr(valueStart, valueEnd - valueStart))};
}

Edited removeElement(std::string_view text, const Path& arrayPath, long index) {
  const std::optional<JSONSpan> root = parse(text);
  const auto array = detail::container(root, arrayPath, JSONSpan::Kind::array);
  if (!array) {
    return Unexpected(array.error());
  }
  const auto& elements = (*array)->elements;
  if (index < 0 || static_cast<std::size_t>(index) >= elements.size()) {
    return Unexpected(EditError::missing(detail::dotted(arrayPath)));
  }
  const auto i = static_cast<std::size_t>(index);
  if (i > 0) {
    const auto at = detail::byteOffsets(text, {elements[i - 1].end, elements[i].end});
    return detail::applySplices(text, {{at[0], at[1], {}}});
  }
  if (elements.size() == 1) {
    const auto at = detail::byteOffsets(text, {(*array)->start, (*array)->end});
    return detail::applySplices(text, {{at[0] + 1, at[1] - 1, {}}});
  }
  const auto at = detail::byteOffsets(text, {elements[0].start, elements[0].end, elements[1].start});
  return detail::applySplices(text, {removeFirst(text, at[0], at[1], at[2])});
}

} // namespace torvik::JSONSpanEditor

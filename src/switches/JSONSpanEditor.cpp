/*
 * Adds and replaces members and elements in a JSON text by splicing new text into it. Each edit
 * parses the text, finds its object or array through `container`, turns the spans' code point
 * positions into byte offsets and hands the splice to `applySplices`. New text takes its line
 * break and indentation from the neighbour it stands next to, or from the enclosing line when the
 * container is empty. Nothing is kept between calls, so positions read before an edit do not fit
 * the text it returns.
 */
#include "switches/JSONSpanEditor.h"

#include "platform/Json.h"
#include "switches/JSONSpanEditorSteps.h"
#include "switches/JSONSpanText.h"

namespace torvik::JSONSpanEditor {

namespace detail {

std::string dotted(const Path& path) {
  std::string joined;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) {
      joined += '.';
    }
    joined += path[i];
  }
  return joined;
}

std::string memberText(std::string_view key, std::string_view valueText) {
  std::string text = quoted(key);
  text += ": ";
  text += valueText;
  return text;
}

std::string insertAfter(std::string_view text, const JSONSpan::Member& member, std::string_view memberText) {
  // The key's start decides the layout, the value's end is where the text goes in. In `{"a": 1}` a
  // brace stands before the key, so there is no line indent and the result is `{"a": 1, "b": 2}`.
  const std::vector<std::size_t> bytes = byteOffsets(text, {member.keyStart, member.value.end});
  const std::optional<std::string> indent = lineIndentAt(text, bytes[0]);
  std::string insert = indent ? "," + std::string(lineBreak(text)) + *indent : ", ";
  insert += memberText;
  return applySplices(text, {{bytes[1], bytes[1], std::move(insert)}});
}

std::string insertBefore(std::string_view text, const JSONSpan::Member& member, std::string_view memberText) {
  const std::size_t at = byteOffsets(text, {member.keyStart})[0];
  const std::optional<std::string> indent = lineIndentAt(text, at);
  std::string insert(memberText);
  // The new text goes in at the old key and so uses the indentation already there; the break and
  // indent added after it are for the old member, which moves to the next line.
  insert += indent ? "," + std::string(lineBreak(text)) + *indent : ", ";
  return applySplices(text, {{at, at, std::move(insert)}});
}

std::string fillEmpty(std::string_view text, const JSONSpan& container, std::string_view inner) {
  const std::vector<std::size_t> bytes = byteOffsets(text, {container.start, container.end});
  const char open = container.isObject() ? '{' : '[';
  const char close = container.isObject() ? '}' : ']';
  std::string replacement(1, open);
  // A line feed anywhere in the text, not just in the container, selects the three-line form. With
  // a two-space unit, a container opened on a line indented by two gets its content at four spaces
  // and its closing bracket at two.
  if (text.find('\n') != std::string_view::npos) {
    const std::string outer = leadingWhitespaceAt(text, bytes[0]);
    const std::string_view br = lineBreak(text);
    replacement += std::string(br) + outer + indentUnit(text);
    replacement += inner;
    replacement += std::string(br) + outer;
  } else {
    replacement += inner;
  }
  replacement += close;
  return applySplices(text, {{bytes[0], bytes[1], std::move(replacement)}});
}

std::string insertLast(std::string_view text, const JSONSpan& object, std::string_view memberText) {
  if (!object.members.empty()) {
    // Going in right after the last value leaves a trailing comma behind the new member: `{"a":
    // 1,}` becomes `{"a": 1, "b": 2,}`.
    return insertAfter(text, object.members.back(), memberText);
  }
  return fillEmpty(text, object, memberText);
}

Expected<const JSONSpan*, EditError>
container(const std::optional<JSONSpan>& root, const Path& path, JSONSpan::Kind kind) {
  if (!root) {
    return Unexpected(EditError::notJSON());
  }
  return container(*root, path, kind);
}

Expected<const JSONSpan*, EditError> container(const JSONSpan& root, const Path& path, JSONSpan::Kind kind) {
  const JSONSpan* found = root.value(path);
  if (found == nullptr || found->kind != kind) {
    return Unexpected(EditError::missing(dotted(path)));
  }
  // Points into `root`, so the tree must outlive the result; the edits below keep theirs in a
  // local until they return.
  return found;
}

} // namespace detail

using namespace detail;

std::optional<std::vector<std::string>> memberKeys(std::string_view text, const Path& objectPath) {
  const std::optional<JSONSpan> root = parse(text);
  const JSONSpan* object = root ? root->value(objectPath) : nullptr;
  if (object == nullptr || !object->isObject()) {
    return std::nullopt;
  }
  std::vector<std::string> keys;
  keys.reserve(object->members.size());
  for (const JSONSpan::Member& member : object->members) {
    keys.push_back(member.key);
  }
  return keys;
}

Edited insertMember(std::string_view text,
                    const Path& objectPath,
                    std::string_view key,
                    std::string_view valueText) {
  return insertMember(text, objectPath, key, valueText, std::nullopt, std::nullopt);
}

Edited insertMember(std::string_view text,
                    const Path& objectPath,
                    std::string_view key,
                    std::string_view valueText,
                    const std::optional<std::string>& after,
                    const std::optional<std::string>& before) {
  const std::optional<JSONSpan> root = parse(text);
  const auto object = container(root, objectPath, JSONSpan::Kind::object);
  if (!object) {
    return Unexpected(object.error());
  }
  const auto& members = (*object)->members;
  if ((*object)->member(key) != nullptr) {
    return Unexpected(EditError::alreadyThere(std::string(key)));
  }
  const std::string member = memberText(key, valueText);
  // Without `before` the member goes last and `after` is not looked up; the short overload relies
  // on this.
  if (!before) {
    return insertLast(text, **object, member);
  }
  const auto indexOf = [&](const std::optional<std::string>& neighbour) -> std::optional<std::size_t> {
    for (std::size_t i = 0; neighbour && i < members.size(); ++i) {
      if (members[i].key == *neighbour) {
        return i;
      }
    }
    return std::nullopt;
  };
  const std::optional<std::size_t> beforeIndex = indexOf(before);
  const std::optional<std::size_t> afterIndex = indexOf(after);
  if (beforeIndex) {
    // With members a, b, c, the neighbours a and b are adjacent (0 + 1 == 1) and the member goes
    // right after a's value; with a and c (0 + 1 != 2) it goes before c.
    if (afterIndex && *afterIndex + 1 == *beforeIndex) {
      return insertAfter(text, members[*afterIndex], member);
    }
    return insertBefore(text, members[*beforeIndex], member);
  }
  if (afterIndex) {
    return insertAfter(text, members[*afterIndex], member);
  }
  // Here `before` was given but not found. No `after` means the member belongs at the front; an
  // `after` that was not found either leaves only the end.
  if (!after && !members.empty()) {
    return insertBefore(text, members.front(), member);
  }
  return insertLast(text, **object, member);
}

Edited
setMember(std::string_view text, const Path& objectPath, std::string_view key, std::string_view valueText) {
  const std::optional<JSONSpan> root = parse(text);
  const auto object = container(root, objectPath, JSONSpan::Kind::object);
  if (!object) {
    return Unexpected(object.error());
  }
  if (const JSONSpan::Member* existing = (*object)->member(key)) {
    // Only the value's own bytes are replaced, so the key, the colon and comments around the value
    // stay. Where the key is repeated, only the first member changes.
    const std::vector<std::size_t> bytes = byteOffsets(text, {existing->value.start, existing->value.end});
    return applySplices(text, {{bytes[0], bytes[1], std::string(valueText)}});
  }
  return insertLast(text, **object, memberText(key, valueText));
}

Edited appendElement(std::string_view text, const Path& arrayPath, std::string_view elementText) {
  const std::optional<JSONSpan> root = parse(text);
  const auto array = container(root, arrayPath, JSONSpan::Kind::array);
  if (!array) {
    return Unexpected(array.error());
  }
  if ((*array)->elements.empty()) {
    return fillEmpty(text, **array, elementText);
  }
  const JSONSpan& last = (*array)->elements.back();
  const std::vector<std::size_t> bytes = byteOffsets(text, {last.start, last.end});
  const std::optional<std::string> indent = lineIndentAt(text, bytes[0]);
  std::string insert = indent ? "," + std::string(lineBreak(text)) + *indent : ", ";
  insert += elementText;
  return applySplices(text, {{bytes[1], bytes[1], std::move(insert)}});
}

std::string quoted(std::string_view text) {
  // The JSON writer escapes exactly the quote, the backslash and control characters; it never
  // escapes slashes and never fails (text that is not UTF-8 is repaired).
  return Json::dump(nlohmann::json(std::string(text)));
}

std::string indentUnit(std::string_view text) {
  std::size_t lineFeed = text.find('\n');
  while (lineFeed != std::string_view::npos) {
    std::size_t end = lineFeed + 1;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) {
      ++end;
    }
    // Lines of blanks alone do not count, whether they end in a line break or with the text, so
    // stray spaces on an empty line cannot become the unit.
    if (end > lineFeed + 1 && end < text.size() && text[end] != '\r' && text[end] != '\n') {
      return std::string(text.substr(lineFeed + 1, end - lineFeed - 1));
    }
    lineFeed = text.find('\n', end);
  }
  return "  ";
}

std::optional<std::string> lineIndent(std::string_view text, std::size_t position) {
  return lineIndentAt(text, byteOffsets(text, {position})[0]);
}

std::string leadingWhitespace(std::string_view text, std::size_t position) {
  return leadingWhitespaceAt(text, byteOffsets(text, {position})[0]);
}

} // namespace torvik::JSONSpanEditor

/*
 * Turns one server of a JSON config off or on by splicing the original text; the document is never
 * written out anew from a parse. Each edit parses the text into spans, decides from them which
 * members to touch, and hands paths and value text to JSONSpanEditor. Spans belong to the text
 * they were parsed from, so a later step works on the text returned by the step before and finds
 * its target by key, by index or by a new parse. A missing shape ends in noObjectAt, which builds
 * the refusal, and a span editor error is wrapped and returned in place of a half-made text.
 */
#include "switches/ServerSwitchEdits.h"

#include "platform/Json.h"
#include "switches/CheckRefusal.h"
#include "switches/ConfigLines.h"
#include "switches/JSONSpanText.h"

namespace torvik::ServerSwitch {

namespace {

using JSONSpanEditor::Path;

/// Passes a span editor result on, its error wrapped.
Edit passed(JSONSpanEditor::Edited edited) {
  if (!edited) {
    return Unexpected(SwitchError::spanEditor(std::move(edited).error()));
  }
  return std::move(*edited);
}

/// The parsed text when it is one JSON document with an object at the top.
std::optional<JSONSpan> objectRoot(std::string_view text) {
  std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root || !root->isObject()) {
    return std::nullopt;
  }
  return root;
}

/// The source text of a span.
std::string spanText(std::string_view text, const JSONSpan& span) {
  // Span positions are converted to byte offsets first, because substr counts bytes.
  const std::vector<std::size_t> bytes = JSONSpanEditor::detail::byteOffsets(text, {span.start, span.end});
  return std::string(text.substr(bytes[0], bytes[1] - bytes[0]));
}

/// The indent of the line a member's key begins, when only blanks stand before it.
std::optional<std::string> keyIndent(std::string_view text, const JSONSpan::Member& member) {
  return JSONSpanEditor::lineIndent(text, member.keyStart);
}

/// Sets a member's value text at the entry's path, inserting the member when it is missing.
Edit setFlag(std::string_view text, const Path& entry, std::string_view key, bool value) {
  return passed(JSONSpanEditor::setMember(text, entry, key, value ? "true" : "false"));
}

} // namespace

Unexpected<SwitchError>
noObjectAt(std::string_view text, const std::optional<JSONSpan>& root, const Path& path) {
  using RefusalKind = EditRefusal::Kind;
  if (!root || !root->isObject()) {
    return Unexpected(SwitchError::refused(
        CheckRefusal::objectRefusal(text).value_or(EditRefusal{RefusalKind::notObject, {}, 0})));
  }
  const JSONSpan* object = &*root;
  for (const std::string& key : path) {
    const JSONSpan::Member* member = object->member(key);
    // For {"mcpServers": {}} and the path mcpServers, x, the first key resolves and the second is
    // refused as notFound "x". There is no place in the text to point at, so the line stays 0.
    if (member == nullptr) {
      return Unexpected(SwitchError::refused({RefusalKind::notFound, key, 0}));
    }
    if (!member->value.isObject()) {
      // The line reported is the one where the key starts, which can differ from the line of its
      // value.
      const std::size_t byte = JSONSpanEditor::detail::byteOffsets(text, {member->keyStart}).front();
      return Unexpected(
          SwitchError::refused(refusalAt(RefusalKind::notObject, key, ConfigLines::lineAt(text, byte))));
    }
    object = &member->value;
  }
  // Reached when each key of the path leads to an object, so there is no key to blame and the
  // error carries no refusal.
  return Unexpected(SwitchError::cannotEdit());
}

std::optional<std::string> entryText(std::string_view text, std::string_view server, std::string_view key) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    return std::nullopt;
  }
  const JSONSpan* entry = root->value({std::string(key), std::string(server)});
  if (entry == nullptr || !entry->isObject()) {
    return std::nullopt;
  }
  return spanText(text, *entry);
}

std::optional<Path> openCodePath(std::string_view text, std::string_view server) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    return std::nullopt;
  }
  // The order gives the newer layout precedence. The length of the path returned also tells the
  // layout: openCode takes three keys to mean the newer one.
  for (Path path : {Path{"mcp", "servers", std::string(server)}, Path{"mcp", std::string(server)}}) {
    const JSONSpan* entry = root->value(path);
    if (entry != nullptr && entry->isObject()) {
      return path;
    }
  }
  return std::nullopt;
}

Edit claudeDeny(std::string_view text, std::string_view server, bool turnOn) {
  // These two checks come before either direction is handled, so turning on is refused as well in
  // settings that Claude Code ignores.
  if (needsCommentsTakenOut(text)) {
    return Unexpected(SwitchError::unreadSettings());
  }
  // A text that cannot be read here is not refused yet; it falls through to the span parse below.
  if (const std::optional<nlohmann::json> settings = Json::parseObject(text)) {
    if (std::optional<UnreadField> field = ignoredField(*settings)) {
      return Unexpected(SwitchError::unreadField(std::move(*field)));
    }
  }
  const std::optional<JSONSpan> root = objectRoot(text);
  if (!root) {
    // The path is empty because the top value itself is at fault.
    return noObjectAt(text, JSONSpanEditor::parse(text), {});
  }
  const Path listPath{"deniedMcpServers"};
  const JSONSpan::Member* list = root->member("deniedMcpServers");
  if (turnOn) {
    // Without a list nothing denies the server, so the text already stands as asked.
    if (list == nullptr || !list->value.isArray()) {
      return std::string(text);
    }
    std::string current(text);
    const std::vector<JSONSpan>& elements = list->value.elements;
    // From the last to the first, so that the indices of the elements still to visit hold. Only
    // what Claude Code reads as naming the server goes; elements it skips stay as written.
    for (std::size_t i = elements.size(); i-- > 0;) {
      // Spans index the original text, so elements are read from it while the removals go to the
      // shrinking copy. An element that does not parse or names no server yields an empty name,
      // which never equals the server. With x, y, x in the list, index 2 goes first and index 0
      // still fits.
      const std::optional<nlohmann::json> element = Json::parse(spanText(text, elements[i]));
      const std::optional<std::string> name = element ? deniedName(*element) : std::nullopt;
      if (name != server) {
        continue;
      }
      Edit removed = passed(JSONSpanEditor::removeElement(current, listPath, static_cast<long>(i)));
      if (!removed) {
        return removed;
      }
      current = std::move(*removed);
    }
    return current;
  }

  // A server already denied is not added a second time.
  if (deniedNames(text).contains(std::string(server))) {
    return std::string(text);
  }
  const std::string br(JSONSpanEditor::detail::lineBreak(text));
  const std::string unit = JSONSpanEditor::indentUnit(text);
  const std::string keyLine = JSONSpanEditor::quoted("serverName") + ": " + JSONSpanEditor::quoted(server);
  const std::string oneLine = "{ " + keyLine + " }";
  // The first line carries no indent, since the caller puts it in place. With an indent of four
  // blanks and a unit of two, the key line gets six and the closing brace four.
  const auto multiLine = [&](const std::string& indent) {
    return "{" + br + indent + unit + keyLine + br + indent + "}";
  };
  if (list == nullptr) {
    std::string rootIndent = unit;
    // The new key follows the indent of the first member. When that member shares its line with
    // other text, or there is none, one indent unit is used.
    if (!root->members.empty()) {
      rootIndent = keyIndent(text, root->members.front()).value_or(unit);
    }
    const std::string elementIndent = rootIndent + unit;
    // In a file indented by two, the element's braces stand at four blanks, its key at six and the
    // closing bracket at two.
    const std::string value = "[" + br + elementIndent + multiLine(elementIndent) + br + rootIndent + "]";
    return passed(JSONSpanEditor::insertMember(text, {}, "deniedMcpServers", value));
  }
  if (!list->value.isArray()) {
    return Unexpected(SwitchError::unreadField({"deniedMcpServers", "a list"}));
  }
  std::string element = oneLine;
  if (!list->value.elements.empty()) {
    const JSONSpan& last = list->value.elements.back();
    const std::optional<std::string> indent = JSONSpanEditor::lineIndent(text, last.start);
    // The new element copies the last one: it is spread over lines only if that one starts its own
    // line and itself spans several.
    if (indent && spanText(text, last).find('\n') != std::string::npos) {
      element = multiLine(*indent);
    }
  } else if (text.find('\n') != std::string_view::npos) {
    // An empty list has no element to copy, so a line break anywhere in the text selects the
    // spread form.
    element = multiLine(JSONSpanEditor::leadingWhitespace(text, list->value.start) + unit);
  }
  return passed(JSONSpanEditor::appendElement(text, listPath, element));
}

Edit openCode(std::string_view text, std::string_view server, bool turnOn) {
  const std::optional<JSONSpan> root = objectRoot(text);
  if (!root) {
    return noObjectAt(text, JSONSpanEditor::parse(text), {});
  }
  const std::optional<Path> path = openCodePath(text, server);
  if (!path) {
    // Picks the path only for the refusal's wording: with "mcp.servers" present, the search for
    // the missing key goes through the newer layout.
    const bool newer = root->value({"mcp", "servers"}) != nullptr;
    return noObjectAt(text, root,
                      newer ? Path{"mcp", "servers", std::string(server)} : Path{"mcp", std::string(server)});
  }
  const JSONSpan* entry = root->value(*path);
  const bool hasEnabled = entry->member("enabled") != nullptr;
  const bool hasDisabled = entry->member("disabled") != nullptr;
  // An entry with neither member counts as on, so only turning off has to write something.
  if (!hasEnabled && !hasDisabled) {
    if (turnOn) {
      return std::string(text);
    }
    // The newer layout reads "disabled", the older one "enabled".
    return path->size() == 3 ? setFlag(text, *path, "disabled", true)
                             : setFlag(text, *path, "enabled", false);
  }
  std::string current(text);
  // When both members are present both are set, so they cannot contradict each other: turning off
  // gives enabled false and disabled true. The path is made of keys and still holds after the
  // first edit.
  if (hasEnabled) {
    Edit edited = setFlag(current, *path, "enabled", turnOn);
    if (!edited) {
      return edited;
    }
    current = std::move(*edited);
  }
  if (hasDisabled) {
    return setFlag(current, *path, "disabled", !turnOn);
  }
  return current;
}

Edit jsonDisabled(std::string_view text, std::string_view server, bool turnOn) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  const Path path{"mcpServers", std::string(server)};
  const JSONSpan* entry = root && root->isObject() ? root->value(path) : nullptr;
  if (entry == nullptr || !entry->isObject()) {
    return noObjectAt(text, root, path);
  }
  // A missing "disabled" means on. One that is present is set to false, not removed.
  if (entry->member("disabled") == nullptr && turnOn) {
    return std::string(text);
  }
  return setFlag(text, path, "disabled", !turnOn);
}

Edit park(std::string_view text, std::string_view server, bool turnOn, std::string_view key) {
  // Turning off moves from the agent's key to the store, turning on the other way; the steps below
  // are the same for both.
  const std::string source(turnOn ? kParkedKey : key);
  const std::string target(turnOn ? key : kParkedKey);
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  const JSONSpan::Member* from = root && root->isObject() ? root->member(source) : nullptr;
  const JSONSpan::Member* moved = from != nullptr ? from->value.member(server) : nullptr;
  if (moved == nullptr) {
    return noObjectAt(text, root, {source, std::string(server)});
  }
  const JSONSpan::Member* to = root->member(target);
  // Tested before the entry is taken out, so a target that cannot receive it stops the move early.
  if (to != nullptr && !to->value.isObject()) {
    return noObjectAt(text, root, {target});
  }
  // The source member was found, so the root has at least one member. Both indents are read from
  // the text as it was before the removal.
  const std::optional<std::string> rootIndent = keyIndent(text, root->members.front());
  const std::optional<std::string> memberIndent = keyIndent(text, *moved);

  auto removal = JSONSpanEditor::removeMember(text, {source}, server);
  if (!removal) {
    return Unexpected(SwitchError::spanEditor(std::move(removal).error()));
  }
  Edit inserted = std::string();
  if (to != nullptr) {
    // Inserts into the text left by the removal, with the entry's value text as it was cut out.
    inserted = passed(JSONSpanEditor::insertMember(removal->text, {target}, server, removal->valueText));
  } else {
    const std::string br(JSONSpanEditor::detail::lineBreak(text));
    const std::string member = JSONSpanEditor::quoted(server) + ": " + removal->valueText;
    // A new target object is spread over lines only when both indents are known. With two and four
    // blanks, the entry stands at four and the closing brace at two; otherwise all goes on one
    // line.
    const std::string value = rootIndent && memberIndent
                                  ? "{" + br + *memberIndent + member + br + *rootIndent + "}"
                                  : "{" + member + "}";
    inserted = passed(JSONSpanEditor::insertMember(removal->text, {}, target, value));
  }
  // Only turning on can empty the store. Turning off leaves the agent's own object in place even
  // when its last entry has gone.
  if (!inserted || !turnOn) {
    return inserted;
  }
  // The earlier spans describe the text before the move, so the store is looked up in a new parse.
  const std::optional<JSONSpan> after = JSONSpanEditor::parse(*inserted);
  const JSONSpan::Member* store = after ? after->member(kParkedKey) : nullptr;
  // A store that still holds another entry must stay, or that server would be lost.
  if (store == nullptr || !store->value.isObject() || !store->value.members.empty()) {
    return inserted;
  }
  auto emptied = JSONSpanEditor::removeMember(*inserted, {}, kParkedKey);
  if (!emptied) {
    return Unexpected(SwitchError::spanEditor(std::move(emptied).error()));
  }
  return std::move(emptied->text);
}

} // namespace torvik::ServerSwitch

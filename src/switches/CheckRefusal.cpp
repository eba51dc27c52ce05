/*
 * Finds the most telling reason to give when a config edit is refused, by reading the texts again
 * with strict readers. of picks the reader by format and tries the old text before the new one.
 * For JSON, jsonRefusal walks the parsed tree, and both it and objectRefusal hand a text that does
 * not parse to notJSON, which locates the trouble. No state is kept between calls.
 */
#include "switches/CheckRefusal.h"

#include "platform/Json.h"
#include "switches/ConfigLines.h"
#include "switches/JSONSpanEditor.h"
#include "switches/JSONSpanText.h"
#include "switches/StrictTOML.h"
#include "switches/StrictYAML.h"

#include <set>

namespace torvik::CheckRefusal {

namespace {

std::optional<EditRefusal> strictRefusal(std::string_view text, Format format) {
  switch (format) {
  case Format::json:
    return jsonRefusal(text);
  case Format::toml:
    return StrictTOML::refusal(text);
  case Format::yaml:
    return StrictYAML::refusal(text);
  }
  return std::nullopt;
}

} // namespace

EditRefusal of(std::string_view before, std::string_view after, Format format) {
  if (std::optional<EditRefusal> refusal = strictRefusal(before, format)) {
    return *refusal;
  }
  // The old text is fine, so the kind stays readsDifferently even when the new text is refused
  // too; only the line is taken from that refusal, and 0 remains when there is none.
  EditRefusal refusal{EditRefusal::Kind::readsDifferently, {}, 0};
  if (std::optional<EditRefusal> broken = strictRefusal(after, format)) {
    refusal.line = broken->line;
  }
  return refusal;
}

EditRefusal notJSON(std::string_view text) {
  // JSON's grammar lets a string hold half a character ("\ud800" alone), which the agents read
  // and the editors do not: where that is all that stops them, it is what the refusal names.
  if (const std::vector<std::size_t> lone = Json::loneSurrogates(text);
      !lone.empty() && JSONSpanEditor::parse(*Json::withLoneSurrogatesReplaced(text))) {
    // Six bytes hold one whole escape: the backslash, the u and four hex digits.
    return refusalAt(EditRefusal::Kind::loneSurrogate, text.substr(lone.front(), 6),
                     ConfigLines::lineAt(text, lone.front()));
  }
  std::size_t byte = std::min(JSONSpanEditor::unreadFrom(text).value_or(0), text.size());
  if (byte == text.size()) {
    while (byte > 0 && JSONSpanEditor::detail::isJSONWhitespace(text[byte - 1])) {
      --byte;
    }
    byte -= byte > 0 ? 1 : 0;
  }
  return refusalAt(EditRefusal::Kind::notJSON, {}, ConfigLines::lineAt(text, byte));
}

std::optional<EditRefusal> jsonRefusal(std::string_view text) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    return notJSON(text);
  }
  // Depth first on a stack of its own: a text may nest deeper than the call stack would take.
  std::vector<const JSONSpan*> open{&*root};
  while (!open.empty()) {
    const JSONSpan* span = open.back();
    open.pop_back();
    // A fresh set for each span, so the same key may appear in different objects. All keys of an
    // object are checked before anything nested in it, so an outer duplicate is reported ahead of
    // an inner one.
    std::set<std::string_view> keys;
    for (const JSONSpan::Member& member : span->members) {
      if (!keys.insert(member.key).second) {
        const std::size_t byte = JSONSpanEditor::detail::byteOffsets(text, {member.keyStart}).front();
        return refusalAt(EditRefusal::Kind::duplicateKey, member.key, ConfigLines::lineAt(text, byte));
      }
    }
    // Pushed in reverse, so that the first child is popped first and the walk follows the order of
    // the text.
    for (auto member = span->members.rbegin(); member != span->members.rend(); ++member) {
      open.push_back(&member->value);
    }
    for (auto element = span->elements.rbegin(); element != span->elements.rend(); ++element) {
      open.push_back(&*element);
    }
  }
  return std::nullopt;
}

// Looks only at the top level: a key written twice passes here, though jsonRefusal would refuse
// it.
std::optional<EditRefusal> objectRefusal(std::string_view text) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    return notJSON(text);
  }
  if (!root->isObject()) {
    return EditRefusal{EditRefusal::Kind::notObject, {}, 0};
  }
  return std::nullopt;
}

} // namespace torvik::CheckRefusal

// Fuzzes the JSON span editor: every edit it makes of any accepted text changes nothing outside
// the edited object or array, keeps the text acceptable, and makes the change it was asked for;
// and each edit is undone by its opposite, as switching a server off and on again relies on: a
// member cut with what stood around it goes back between its neighbours byte for byte.
#include "FuzzEdits.h"
#include "support/JSONMeaning.h"
#include "support/JSONUndo.h"
#include "switches/JSONSpanEditor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace torvik;
using JSONSpanEditor::Path;

/// The container the edit worked in, re-parsed from the result.
const JSONSpan& checked(std::string_view before,
                        const JSONSpanEditor::Edited& result,
                        const JSONSpan& container,
                        const Path& path,
                        std::optional<JSONSpan>& reparsed) {
  if (!result) {
    fuzz::fail(); // the container is there, so the edit must succeed
  }
  fuzz::expectChangedOnlyWithin(before, std::string_view(*result),
                                test::codePointByte(before, container.start),
                                test::codePointByte(before, container.end));
  reparsed = JSONSpanEditor::parse(*result);
  const JSONSpan* again = reparsed ? reparsed->value(path) : nullptr;
  if (again == nullptr || again->kind != container.kind) {
    fuzz::fail();
  }
  return *again;
}

std::string_view slice(std::string_view text, const JSONSpan& span) {
  const std::size_t from = test::codePointByte(text, span.start);
  return text.substr(from, test::codePointByte(text, span.end) - from);
}

/// Fails on a fault of an edit's round trip (see support/JSONUndo.h).
void expectNoFault(const std::string& fault) {
  if (!fault.empty()) {
    fuzz::fail();
  }
}

/// A member cut out with what stood around it comes back between the same neighbours as it was.
void cutAndPutBack(std::string_view text, const JSONSpan& root, const JSONSpan& object, const Path& path) {
  if (!test::keysAreUnique(object)) {
    return;
  }
  const auto& members = object.members;
  for (std::size_t i = 0; i < members.size() && i < 4; ++i) {
    const auto cut = JSONSpanEditor::cutMember(text, root, path, members[i].key);
    if (!cut || cut->valueText != slice(text, members[i].value)) {
      fuzz::fail();
    }
    const std::optional<std::string> after = i > 0 ? std::optional(members[i - 1].key) : std::nullopt;
    const std::optional<std::string> before =
        i + 1 < members.size() ? std::optional(members[i + 1].key) : std::nullopt;
    const auto back = cut->left ? JSONSpanEditor::putMemberBetween(cut->text, path, cut->lead, cut->valueText,
                                                                   cut->trail, *cut->left, after, before)
                                : JSONSpanEditor::putMemberLines(cut->text, path, cut->lead, cut->valueText,
                                                                 cut->trail, after, before);
    if (!back || *back != text) {
      fuzz::fail();
    }
  }
}

void editObject(std::string_view text, const JSONSpan& object, const Path& path) {
  std::optional<JSONSpan> after;
  const std::string key = "torvik \"fuzz\"\n";
  if (object.member(key) == nullptr) {
    const auto inserted = JSONSpanEditor::insertMember(text, path, key, "{\"v\": [1]}");
    const JSONSpan& result = checked(text, inserted, object, path, after);
    const auto* member = result.member(key);
    if (result.members.size() != object.members.size() + 1 || member == nullptr ||
        slice(*inserted, member->value) != "{\"v\": [1]}") {
      fuzz::fail();
    }
    const auto taken = JSONSpanEditor::removeMember(*inserted, path, key);
    expectNoFault(test::takenAwayFault(text, taken ? std::optional(taken->text) : std::nullopt, object));
    if (!object.members.empty()) {
      const auto placed = JSONSpanEditor::insertMember(text, path, key, "0", object.members.back().key,
                                                       object.members.front().key);
      checked(text, placed, object, path, after);
    }
  }
  for (std::size_t i = 0; i < object.members.size() && i < 4; ++i) {
    const auto& member = object.members[i];
    if (object.member(member.key) != &member) {
      continue;
    }
    const auto removed = JSONSpanEditor::removeMember(text, path, member.key);
    if (!removed || removed->valueText != slice(text, member.value)) {
      fuzz::fail();
    }
    if (checked(text, removed->text, object, path, after).members.size() + 1 != object.members.size()) {
      fuzz::fail();
    }
    expectNoFault(test::putBackFault(text, removed->text, removed->valueText, object, path, i));
    const auto set = JSONSpanEditor::setMember(text, path, member.key, "null");
    const auto* changed = checked(text, set, object, path, after).member(member.key);
    if (changed == nullptr || slice(*set, changed->value) != "null") {
      fuzz::fail();
    }
  }
}

void editArray(std::string_view text, const JSONSpan& array, const Path& path) {
  std::optional<JSONSpan> after;
  const auto appended = JSONSpanEditor::appendElement(text, path, "\"z\"");
  if (checked(text, appended, array, path, after).elements.size() != array.elements.size() + 1) {
    fuzz::fail();
  }
  const auto taken = JSONSpanEditor::removeElement(*appended, path, static_cast<long>(array.elements.size()));
  expectNoFault(test::takenAwayFault(text, taken ? std::optional(*taken) : std::nullopt, array));
  if (array.elements.empty()) {
    return;
  }
  for (const long index : {0L, static_cast<long>(array.elements.size()) - 1}) {
    const auto removed = JSONSpanEditor::removeElement(text, path, index);
    if (checked(text, removed, array, path, after).elements.size() + 1 != array.elements.size()) {
      fuzz::fail();
    }
  }
}

void visit(std::string_view text, const JSONSpan& root, const JSONSpan& span, Path& path, int& budget) {
  if (--budget < 0) {
    return;
  }
  if (span.isArray()) {
    editArray(text, span, path);
    return;
  }
  if (!span.isObject()) {
    return;
  }
  editObject(text, span, path);
  cutAndPutBack(text, root, span, path);
  for (const auto& member : span.members) {
    if (span.member(member.key) == &member) {
      path.push_back(member.key);
      visit(text, root, member.value, path, budget);
      path.pop_back();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto root = JSONSpanEditor::parse(text);
  if (!root) {
    return 0;
  }
  Path path;
  int budget = 12;
  visit(text, *root, *root, path, budget);
  (void)JSONSpanEditor::indentUnit(text);
  (void)JSONSpanEditor::lineIndent(text, size / 2);
  (void)JSONSpanEditor::leadingWhitespace(text, size / 2);
  return 0;
}

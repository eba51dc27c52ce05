// Fuzzes the JSON span editor: every edit it makes of any accepted text changes nothing outside
// the edited object or array, keeps the text acceptable, and makes the change it was asked for;
// and each edit is undone by its opposite, as switching a server off and on again relies on: a
// member cut with what stood around it goes back between its neighbours byte for byte. Several
// members cut along stretches of their own, one after another, go back in any other order between
// whichever of their neighbours are there, byte for byte, and no cut joins text to a comment.
// Each input runs the share of these checks its budget holds (FuzzBudget.h).
#include "FuzzBudget.h"
#include "FuzzEdits.h"
#include "support/JSONMeaning.h"
#include "support/JSONUndo.h"
#include "switches/JSONSpanEditor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    const auto back =
        cut->left ? JSONSpanEditor::putMemberBetween(cut->text, path, cut->lead, cut->valueText, cut->trail,
                                                     *cut->left, after, before)
                  : JSONSpanEditor::putMemberLines(
                        cut->text, path, {cut->lead, cut->valueText, cut->toComma.value_or(""), cut->trail},
                        {after, before, cut->previousToComma.value_or(""), cut->toComma.has_value()});
    if (!back || *back != text) {
      fuzz::fail();
    }
  }
}

/// The numbers 0 to count - 1 in an order picked by `pick`.
std::vector<std::size_t> shuffled(std::size_t count, std::uint32_t& pick) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = i;
  }
  for (std::size_t i = count; i > 1; --i) {
    pick = pick * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[(pick >> 16) % i]);
  }
  return order;
}

/// A member cut along its stretch, with what stood before the commas around it as the parked
/// store keeps it: its own, which one cut last without it is told by the member cut after it,
/// and that of the member before it, which a member left last gets back.
struct CutLines {
  JSONSpanEditor::MemberCut cut;
  std::optional<std::string> toComma;
  std::string previousToComma;
};

/// Up to five members cut along stretches of their own in one order (those that have none stay),
/// then put back in another, each between the nearest of its neighbours still there.
void cutSeveralAndPutBack(std::string_view text, const JSONSpan& object, const Path& path) {
  if (!test::keysAreUnique(object) || object.members.size() < 2) {
    return;
  }
  const std::size_t count = std::min<std::size_t>(object.members.size(), 5);
  const std::size_t lastMember = object.members.size() - 1;
  std::uint32_t pick = static_cast<std::uint32_t>(text.size() * 2654435761u) ^ object.start;
  const std::vector<std::string> written = test::jsonComments(text);
  std::vector<std::optional<CutLines>> cuts(count);
  const auto cutOf = [&cuts, count](std::size_t j) { return j < count && cuts[j] ? &*cuts[j] : nullptr; };
  std::string now(text);
  for (const std::size_t i : shuffled(count, pick)) {
    const std::optional<JSONSpan> root = JSONSpanEditor::parse(now);
    if (!root) {
      fuzz::fail();
    }
    const CutLines* next = cutOf(i + 1);
    std::optional<JSONSpanEditor::MemberCut> cut =
        JSONSpanEditor::cutMemberLines(now, *root, path, object.members[i].key,
                                       next != nullptr ? next->previousToComma : std::string_view());
    if (cut) {
      now = cut->text;
      CutLines lines{std::move(*cut), std::nullopt, {}};
      lines.toComma = lines.cut.toComma;
      const CutLines* previous = i > 0 ? cutOf(i - 1) : nullptr;
      lines.previousToComma =
          previous != nullptr ? previous->toComma.value_or("") : lines.cut.previousToComma.value_or("");
      cuts[i] = std::move(lines);
    }
    std::vector<std::string> left = written;
    for (const std::string& comment : test::jsonComments(now)) {
      const auto found = std::find(left.begin(), left.end(), comment);
      if (found == left.end()) {
        fuzz::fail();
      }
      left.erase(found);
    }
  }
  // The member's neighbours: the nearest before and after it that are in the text.
  const auto present = [&](std::size_t j) { return cutOf(j) == nullptr; };
  for (const std::size_t i : shuffled(count, pick)) {
    if (!cuts[i]) {
      continue;
    }
    std::optional<std::size_t> after;
    for (std::size_t j = i; j > 0; --j) {
      if (present(j - 1)) {
        after = j - 1;
        break;
      }
    }
    std::optional<std::string> before;
    for (std::size_t j = i + 1; j < object.members.size(); ++j) {
      if (present(j)) {
        before = object.members[j].key;
        break;
      }
    }
    const CutLines& lines = *cuts[i];
    const CutLines* kept = after ? cutOf(*after + 1) : nullptr;
    const CutLines* last = cutOf(lastMember);
    const auto back = JSONSpanEditor::putMemberLines(
        now, path, {lines.cut.lead, lines.cut.valueText, lines.toComma.value_or(""), lines.cut.trail},
        {after ? std::optional(object.members[*after].key) : std::nullopt, before,
         kept != nullptr ? std::string_view(kept->previousToComma) : std::string_view(),
         last != nullptr && last->toComma.has_value()});
    if (!back) {
      fuzz::fail();
    }
    now = *back;
    cuts[i].reset();
  }
  if (now != text) {
    fuzz::fail();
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

/// What each check costs, in readings of the whole text (measured under the sanitizers): each
/// edit of a member is read back and undone, and a member cut or put back reads the text again.
constexpr std::size_t kArrayCost = 6;
constexpr std::size_t kMemberCost = 8;
constexpr std::size_t kCutCost = 4;
constexpr std::size_t kSeveralCost = 6;

/// What one input may cost, in bytes read: some 0.3 s of work under the sanitizers, so that an
/// input stays near a second on a core shared with another busy process. A text of a few
/// kilobytes with a dozen objects costs five times that when every check runs.
constexpr std::size_t kBudget = 384 * 1024;

/// The checks of up to twelve values, the outermost first: an array's edits, an object's
/// edits, its members cut and put back one at a time, and several cut and put back in any order.
void addChecks(std::vector<fuzz::CostlyCheck>& checks,
               std::string_view text,
               const JSONSpan& root,
               const JSONSpan& span,
               Path& path,
               int& containers) {
  if (--containers < 0) {
    return;
  }
  // Each check also costs about as much as reading half a kilobyte, however short the text.
  const std::size_t size = text.size() + 512;
  if (span.isArray()) {
    checks.push_back({kArrayCost * size, [text, &span, path] { editArray(text, span, path); }});
    return;
  }
  if (!span.isObject()) {
    return;
  }
  const std::size_t members = std::min<std::size_t>(span.members.size(), 4) + 1;
  checks.push_back({kMemberCost * members * size, [text, &span, path] { editObject(text, span, path); }});
  checks.push_back(
      {kCutCost * members * size, [text, &root, &span, path] { cutAndPutBack(text, root, span, path); }});
  checks.push_back(
      {kSeveralCost * members * size, [text, &span, path] { cutSeveralAndPutBack(text, span, path); }});
  for (const auto& member : span.members) {
    if (span.member(member.key) == &member) {
      path.push_back(member.key);
      addChecks(checks, text, root, member.value, path, containers);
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
  std::vector<fuzz::CostlyCheck> checks;
  int containers = 12;
  addChecks(checks, text, *root, *root, path, containers);
  fuzz::runWithin(text, checks, kBudget);
  (void)JSONSpanEditor::indentUnit(text);
  (void)JSONSpanEditor::lineIndent(text, size / 2);
  (void)JSONSpanEditor::leadingWhitespace(text, size / 2);
  return 0;
}

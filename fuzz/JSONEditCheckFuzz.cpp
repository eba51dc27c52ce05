// Fuzzes the quick check of a one-member edit: whenever it vouches for an edit, parsing both
// texts whole must show that the new one means the old one with exactly that edit made. The input
// is an old text, or an old text and a new one after a 0x01 byte; without a new text the span
// editor makes it, and a byte of the input may then spoil it. The old text is also switched off
// and on again (and on and off) by each JSON server switch as torvik plans it: either the first
// switch is refused, or the opposite one is offered too and gives the text back. Several servers
// parked outside the file (or outside the whole input, read as a file) go off and come back in an
// order the input picks, one after another or in between, and three of them in every order of
// going off once and coming back (support/ParkedRoundTrip.h). Each input runs the share of these
// round trips its budget holds (FuzzBudget.h).
#include "FuzzBudget.h"
#include "FuzzEdits.h"
#include "platform/Json.h"
#include "support/JSONMeaning.h"
#include "support/ParkedRoundTrip.h"
#include "switches/JSONEditCheck.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ServerSwitchCheck.h"
#include "switches/ServerSwitchEdits.h"
#include "switches/SwitchUndo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace torvik;
using JSONEditCheck::MemberEdit;
using Change = MemberEdit::Change;

bool meansTheEdit(std::string_view before, std::string_view after, const MemberEdit& edit) {
  std::optional<nlohmann::json> expected = Json::parseObject(before);
  const std::optional<nlohmann::json> now = Json::parseObject(after);
  if (!expected || !now) {
    return false;
  }
  nlohmann::json* object = &*expected;
  for (const std::string& key : edit.objectPath) {
    if (!object->contains(key) || !(*object)[key].is_object()) {
      return false;
    }
    object = &(*object)[key];
  }
  const bool there = object->contains(edit.key);
  if ((edit.change == Change::remove && !there) || (edit.change == Change::add && there) ||
      (edit.change == Change::replace && !there)) {
    return false;
  }
  if (edit.change == Change::remove) {
    object->erase(edit.key);
  } else {
    (*object)[edit.key] = edit.value;
  }
  return *expected == *now;
}

/// The edit the input asks for, on the first object member of the top-level object; nothing when
/// the text has none.
std::optional<MemberEdit> chosenEdit(std::string_view text, unsigned choice) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root || !root->isObject()) {
    return std::nullopt;
  }
  for (const JSONSpan::Member& member : root->members) {
    if (!member.value.isObject()) {
      continue;
    }
    const std::string key =
        member.value.members.empty() ? std::string("torvik-fuzz") : member.value.members.front().key;
    switch (choice % 4) {
    case 0:
      return MemberEdit{{member.key}, key, Change::remove, {}};
    case 1:
      return MemberEdit{{member.key}, "torvik-fuzz", Change::add, {{"v", 1}}};
    case 2:
      return MemberEdit{{member.key}, key, Change::set, nullptr};
    default:
      return MemberEdit{{member.key}, key, Change::replace, "x"};
    }
  }
  return std::nullopt;
}

/// The span editor's text for the edit.
std::optional<std::string> editorText(std::string_view text, const MemberEdit& edit) {
  if (edit.change == Change::remove) {
    auto removal = JSONSpanEditor::removeMember(text, edit.objectPath, edit.key);
    return removal ? std::optional(std::move(removal->text)) : std::nullopt;
  }
  auto edited = JSONSpanEditor::setMember(text, edit.objectPath, edit.key, Json::dump(edit.value));
  return edited ? std::optional(std::move(*edited)) : std::nullopt;
}

/// The text with the member's value text set, or nothing when the editor refuses.
std::optional<std::string> withMember(const std::string& text,
                                      const JSONSpanEditor::Path& path,
                                      std::string_view key,
                                      std::string_view value) {
  JSONSpanEditor::Edited edited = JSONSpanEditor::setMember(text, path, key, value);
  return edited ? std::optional(std::move(*edited)) : std::nullopt;
}

/// The text once the server is switched by the mechanism to `first` and back again; nothing when
/// the first switch is refused (by its edit, its check or its opposite, as the planner refuses it)
/// or left the text as it was (then there is nothing to undo). A switch the planner offers must be
/// undone by an opposite it offers too: torvik refuses rather than strands.
std::optional<std::string>
switchedBack(const std::string& text, const SwitchMechanism& mechanism, bool first) {
  using Edit = ServerSwitch::Edit;
  const auto planned = [&](const std::string& from, const Edit& to, bool turnOn) {
    return to && ServerSwitch::verify(from, *to, mechanism, "docs", turnOn, std::nullopt) &&
           !SwitchUndo::serverStep(from, *to, mechanism, "docs", turnOn);
  };
  const auto edit = [&](const std::string& from, bool turnOn) -> Edit {
    switch (mechanism.kind()) {
    case SwitchMechanism::Kind::claudeDeny:
      return ServerSwitch::claudeDeny(from, "docs", turnOn);
    case SwitchMechanism::Kind::jsonDisabled:
      return ServerSwitch::jsonDisabled(from, "docs", turnOn);
    case SwitchMechanism::Kind::openCode:
      return ServerSwitch::openCode(from, "docs", turnOn);
    default:
      return ServerSwitch::park(from, "docs", turnOn);
    }
  };
  const Edit there = edit(text, first);
  if (!there || *there == text || !planned(text, there, first)) {
    return std::nullopt;
  }
  const Edit back = edit(*there, !first);
  if (!planned(*there, back, !first)) {
    fuzz::fail();
  }
  return *back;
}

std::optional<std::string> offAndOn(const std::string& text, const SwitchMechanism& mechanism) {
  return switchedBack(text, mechanism, false);
}

/// Every JSON server switch undoes itself: "off" then "on" gives back the text's bytes, with these
/// documented differences, each a value "on" writes where "off" found none to restore (and "on"
/// then "off" gives them back likewise, see `switchesOnAndBack`):
/// - Claude Code's deny list: one that "off" created, or found empty, stays behind as `[]`;
/// - Cline's entry: a "disabled" that "off" added stays, as `false`, and an odd one reads `false`;
/// - OpenCode's entry: each flag reads its "on" value (`"enabled": true`, `"disabled": false`), and
///   the one "off" added stays with it;
/// - an entry parked inside its own file comes back as the last of its servers, so only its
///   place and the layout around it may differ, and an empty "_torvik_disabled" goes with it.
/// What one switch of a parked round trip costs, in readings of the whole text (measured under
/// the sanitizers): each plan reads it, checks it, and puts the parked entries back in every order.
constexpr std::size_t kSwitchCost = 40;

/// What one input's parked round trips may cost, in bytes read: some 0.3 s of work under the
/// sanitizers, as the span editor's target allows.
constexpr std::size_t kParkedBudget = 384 * 1024;

/// The round trips of up to four servers of the text parked outside it and put back: in the order
/// `choice` picks, and, of three, in every order of going off once and coming back
/// (support/ParkedRoundTrip.h).
void parkedChecks(std::vector<fuzz::CostlyCheck>& checks, const std::string& text, unsigned choice) {
  static const std::vector<std::vector<unsigned>> everyOrder = test::everyOrderOfOffsAndOns(3);
  const std::size_t size = text.size() + 512;
  for (const std::string key : {"mcpServers", "servers"}) {
    const std::vector<std::string> servers = test::switchableServers(text, key, 4);
    if (servers.empty()) {
      continue;
    }
    const std::vector<unsigned> moves = test::movesFrom(choice, servers.size());
    checks.push_back(
        {kSwitchCost * (moves.size() + servers.size()) * servers.size() * size,
         [&text, key, servers, moves, choice] {
           if (!test::parkedSequence(text, key, servers, moves, (choice & 0x80) != 0).fault.empty()) {
             fuzz::fail();
           }
         }});
    if (servers.size() < 3) {
      continue;
    }
    const std::vector<std::string> three(servers.begin(), servers.begin() + 3);
    for (const std::vector<unsigned>& order : everyOrder) {
      checks.push_back({kSwitchCost * order.size() * three.size() * size, [&text, key, three, &order] {
                          if (!test::parkedSequence(text, key, three, order, false).fault.empty()) {
                            fuzz::fail();
                          }
                        }});
    }
  }
}

void switchesBack(const std::string& text) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root || !root->isObject()) {
    return;
  }
  if (!ServerSwitch::deniedNames(text).contains("docs")) {
    if (const std::optional<std::string> back = offAndOn(text, SwitchMechanism::claudeDeny())) {
      const JSONSpan::Member* list = root->member("deniedMcpServers");
      const bool keeps = list != nullptr && list->value.isArray() && !list->value.elements.empty();
      if (*back != (keeps ? std::optional(text) : withMember(text, {}, "deniedMcpServers", "[]"))) {
        fuzz::fail();
      }
    }
  }
  if (const std::optional<std::string> back = offAndOn(text, SwitchMechanism::jsonDisabled())) {
    if (*back != withMember(text, {"mcpServers", "docs"}, "disabled", "false")) {
      fuzz::fail();
    }
  }
  if (const std::optional<JSONSpanEditor::Path> entry = ServerSwitch::openCodePath(text, "docs")) {
    if (const std::optional<std::string> back = offAndOn(text, SwitchMechanism::openCode())) {
      const JSONSpan* flags = root->value(*entry);
      std::optional<std::string> expected = text;
      const bool enabled = flags->member("enabled") != nullptr;
      const bool disabled = flags->member("disabled") != nullptr;
      if (enabled || (!disabled && entry->size() == 2)) {
        expected = withMember(*expected, *entry, "enabled", "true");
      }
      if (disabled || (!enabled && entry->size() == 3)) {
        expected = expected ? withMember(*expected, *entry, "disabled", "false") : std::nullopt;
      }
      if (*back != expected) {
        fuzz::fail();
      }
    }
  }
  if (const std::optional<std::string> back = offAndOn(text, SwitchMechanism::park())) {
    auto moved = JSONSpanEditor::removeMember(text, {"mcpServers"}, "docs");
    auto last = moved ? JSONSpanEditor::insertMember(moved->text, {"mcpServers"}, "docs", moved->valueText)
                      : JSONSpanEditor::Edited(Unexpected(JSONSpanEditor::EditError::notJSON()));
    if (const JSONSpan::Member* store = root->member(std::string(ServerSwitch::kParkedKey));
        last && store != nullptr && store->value.isObject() && store->value.members.empty()) {
      auto emptied = JSONSpanEditor::removeMember(*last, {}, ServerSwitch::kParkedKey);
      last = emptied ? JSONSpanEditor::Edited(std::move(emptied->text))
                     : JSONSpanEditor::Edited(Unexpected(emptied.error()));
    }
    if (!last || !test::jsonMeaning(*back) || test::jsonMeaning(*back) != test::jsonMeaning(*last)) {
      fuzz::fail();
    }
  }
}

/// "On" then "off" again: Cline's "disabled" comes back saying true; Claude Code's deny list names
/// the same servers, the server once, at the list's end.
void switchesOnAndBack(const std::string& text) {
  if (const std::optional<std::string> back = switchedBack(text, SwitchMechanism::jsonDisabled(), true)) {
    if (*back != withMember(text, {"mcpServers", "docs"}, "disabled", "true")) {
      fuzz::fail();
    }
  }
  if (ServerSwitch::deniedNames(text).contains("docs")) {
    if (const std::optional<std::string> back = switchedBack(text, SwitchMechanism::claudeDeny(), true)) {
      if (ServerSwitch::deniedNames(*back) != ServerSwitch::deniedNames(text)) {
        fuzz::fail();
      }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned choice = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = input.find('\x01');
  const std::string_view before = input.substr(0, split);
  const std::string old(before);
  switchesBack(old);
  switchesOnAndBack(old);
  // The whole input too, so that a config file as it stands (a seed) is parked as it is.
  const std::string whole(reinterpret_cast<const char*>(data), size);
  std::vector<fuzz::CostlyCheck> checks;
  parkedChecks(checks, old, choice);
  parkedChecks(checks, whole, data[size - 1]);
  fuzz::runWithin(whole, checks, kParkedBudget);
  const std::optional<MemberEdit> edit = chosenEdit(before, choice);
  if (!edit) {
    return 0;
  }
  std::string after;
  if (split != std::string_view::npos) {
    after = std::string(input.substr(split + 1));
  } else if (std::optional<std::string> made = editorText(before, *edit)) {
    after = std::move(*made);
    // Half the time one byte of the edited text is changed, where the choice points.
    if ((choice & 0x80) != 0 && !after.empty()) {
      after[(choice * 7919u + before.size()) % after.size()] ^= static_cast<char>(1 + (choice & 0x3F));
    }
  } else {
    return 0;
  }
  if (JSONEditCheck::vouches(before, after, *edit) && !meansTheEdit(before, after, *edit)) {
    fuzz::fail();
  }
  return 0;
}

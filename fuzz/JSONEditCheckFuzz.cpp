// Fuzzes the quick check of a one-member edit: whenever it vouches for an edit, parsing both
// texts whole must show that the new one means the old one with exactly that edit made. The input
// is an old text, or an old text and a new one after a 0x01 byte; without a new text the span
// editor makes it, and a byte of the input may then spoil it.
#include "FuzzEdits.h"
#include "platform/Json.h"
#include "switches/JSONEditCheck.h"
#include "switches/JSONSpanEditor.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned choice = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = input.find('\x01');
  const std::string_view before = input.substr(0, split);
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

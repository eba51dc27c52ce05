// Cutting a member out with the lines it stands on, and putting such lines back. The lines of an
// object's members split its inside into runs: the object's opening line, then each member from
// the line after the one before it ends to the end of the line it ends on, then what is left
// before the closing brace. A member cut along those lines and put back between the same
// neighbours gives back every byte, in whatever order several are put back.
#include "switches/JSONSpanEditor.h"
#include "switches/JSONSpanEditorSteps.h"
#include "switches/JSONSpanText.h"

namespace torvik::JSONSpanEditor {

namespace {

/// Just past the first line feed in the trivia [from, limit) (white space, commas and comments)
/// that no block comment holds; nothing when there is none.
std::optional<std::size_t> lineStartAfter(std::string_view text, std::size_t from, std::size_t limit) {
  std::size_t i = from;
  while (i < limit) {
    if (text[i] == '\n') {
      return i + 1;
    }
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos || end + 2 > limit) {
        return std::nullopt;
      }
      i = end + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = text.find('\n', i);
      return end != std::string_view::npos && end < limit ? std::optional(end + 1) : std::nullopt;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

/// The commas in the trivia [from, to), comments aside.
std::size_t triviaCommas(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t commas = 0;
  std::size_t i = from;
  while (i < to) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? to : end + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? to : end + 1;
    } else {
      commas += text[i] == ',' ? 1 : 0;
      ++i;
    }
  }
  return commas;
}

std::optional<std::size_t> indexOf(const std::vector<JSONSpan::Member>& members, std::string_view key) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].key == key) {
      return i;
    }
  }
  return std::nullopt;
}

/// The bytes of the stretch between the neighbours of the member numbered `index` of the object,
/// were it there: from the end of the member before (or just inside the opening brace) to the key
/// of the member numbered `next` (or the closing brace).
std::pair<std::size_t, std::size_t> stretch(std::string_view text,
                                            const JSONSpan& object,
                                            std::optional<std::size_t> previous,
                                            std::optional<std::size_t> next) {
  const auto& members = object.members;
  const std::vector<std::size_t> at =
      detail::byteOffsets(text, {object.start, object.end, previous ? members[*previous].value.end : 0,
                                 next ? members[*next].keyStart : 0});
  return {previous ? at[2] : at[0] + 1, next ? at[3] : at[1] - 1};
}

} // namespace

std::optional<MemberCut>
cutMemberLines(std::string_view text, const JSONSpan& root, const Path& objectPath, std::string_view key) {
  const JSONSpan* object = root.value(objectPath);
  if (object == nullptr || !object->isObject()) {
    return std::nullopt;
  }
  const auto& members = object->members;
  const std::optional<std::size_t> found = indexOf(members, key);
  if (!found) {
    return std::nullopt;
  }
  const std::size_t index = *found;
  const bool first = index == 0;
  const bool last = index + 1 == members.size();
  const JSONSpan::Member& member = members[index];
  const std::vector<std::size_t> at = detail::byteOffsets(
      text, {object->start, object->end, member.keyStart, member.value.start, member.value.end,
             first ? 0 : members[index - 1].value.end, last ? 0 : members[index + 1].keyStart});
  const std::size_t close = at[1] - 1;
  const std::size_t keyStart = at[2], valueStart = at[3], valueEnd = at[4];
  const std::size_t previousEnd = first ? at[0] + 1 : at[5];
  const std::size_t nextKey = last ? close : at[6];

  const std::optional<std::size_t> leadStart = lineStartAfter(text, previousEnd, keyStart);
  if (!leadStart || !detail::lineIndentAt(text, keyStart) || triviaCommas(text, *leadStart, keyStart) != 0) {
    return std::nullopt;
  }
  // A member with one after it takes the comma right after its value; a last one has none.
  const std::size_t trailStart = last ? valueEnd : valueEnd + 1;
  if ((!last && text[valueEnd] != ',') || triviaCommas(text, trailStart, nextKey) != 0) {
    return std::nullopt;
  }
  const std::optional<std::size_t> trailEnd = lineStartAfter(text, trailStart, nextKey);
  if (!trailEnd) {
    return std::nullopt;
  }
  std::vector<detail::Splice> splices{{*leadStart, *trailEnd, {}}};
  if (last && !first) {
    // The member before a last one loses the comma that parted the two.
    if (text[previousEnd] != ',' || triviaCommas(text, previousEnd + 1, *leadStart) != 0) {
      return std::nullopt;
    }
    splices.push_back({previousEnd, previousEnd + 1, {}});
  }
  return MemberCut{detail::applySplices(text, std::move(splices)),
                   std::string(text.substr(*leadStart, valueStart - *leadStart)),
                   std::string(text.substr(valueStart, valueEnd - valueStart)),
                   std::string(text.substr(trailStart, *trailEnd - trailStart))};
}

Expected<MemberCut, EditError>
cutMember(std::string_view text, const JSONSpan& root, const Path& objectPath, std::string_view key) {
  if (std::optional<MemberCut> lines = cutMemberLines(text, root, objectPath, key)) {
    return std::move(*lines);
  }
  auto removal = removeMember(text, root, objectPath, key);
  if (!removal) {
    return Unexpected(std::move(removal).error());
  }
  // The removal changes the text only between the member's neighbours.
  const JSONSpan& object = *root.value(objectPath);
  const std::size_t index = *indexOf(object.members, key);
  const auto [from, to] =
      stretch(text, object, index > 0 ? std::optional(index - 1) : std::nullopt,
              index + 1 < object.members.size() ? std::optional(index + 1) : std::nullopt);
  const std::vector<std::size_t> value =
      detail::byteOffsets(text, {object.members[index].value.start, object.members[index].value.end});
  const std::size_t removed = text.size() - removal->text.size();
  MemberCut cut{{},
                std::string(text.substr(from, value[0] - from)),
                std::move(removal->valueText),
                std::string(text.substr(value[1], to - value[1])),
                removal->text.substr(from, to - removed - from)};
  cut.text = std::move(removal->text);
  return cut;
}

Edited putMemberBetween(std::string_view text,
                        const Path& objectPath,
                        std::string_view lead,
                        std::string_view valueText,
                        std::string_view trail,
                        std::string_view left,
                        const std::optional<std::string>& after,
                        const std::optional<std::string>& before) {
  const std::optional<JSONSpan> root = parse(text);
  if (!root) {
    return Unexpected(EditError::notJSON());
  }
  return putMemberBetween(text, *root, objectPath, lead, valueText, trail, left, after, before);
}

Edited putMemberBetween(std::string_view text,
                        const JSONSpan& root,
                        const Path& objectPath,
                        std::string_view lead,
                        std::string_view valueText,
                        std::string_view trail,
                        std::string_view left,
                        const std::optional<std::string>& after,
                        const std::optional<std::string>& before) {
  const auto object = detail::container(root, objectPath, JSONSpan::Kind::object);
  if (!object) {
    return Unexpected(object.error());
  }
  const auto& members = (*object)->members;
  const std::optional<std::size_t> previous = after ? indexOf(members, *after) : std::nullopt;
  const std::optional<std::size_t> next = before ? indexOf(members, *before) : std::nullopt;
  const bool neighbours = previous ? (next ? *next == *previous + 1 : *previous + 1 == members.size())
                                   : (next ? *next == 0 : members.empty());
  if ((after && !previous) || (before && !next) || !neighbours) {
    return Unexpected(EditError::missing(detail::dotted(objectPath)));
  }
  const auto [from, to] = stretch(text, **object, previous, next);
  if (text.substr(from, to - from) != left) {
    return Unexpected(EditError::missing(detail::dotted(objectPath)));
  }
  std::string member(lead);
  member += valueText;
  member += trail;
  return detail::applySplices(text, {{from, to, std::move(member)}});
}

Edited putMemberLines(std::string_view text,
                      const Path& objectPath,
                      std::string_view lead,
                      std::string_view valueText,
                      std::string_view trail,
                      const std::optional<std::string>& after,
                      const std::optional<std::string>& before) {
  const std::optional<JSONSpan> root = parse(text);
  if (!root) {
    return Unexpected(EditError::notJSON());
  }
  return putMemberLines(text, *root, objectPath, lead, valueText, trail, after, before);
}

Edited putMemberLines(std::string_view text,
                      const JSONSpan& root,
                      const Path& objectPath,
                      std::string_view lead,
                      std::string_view valueText,
                      std::string_view trail,
                      const std::optional<std::string>& after,
                      const std::optional<std::string>& before) {
  const auto object = detail::container(root, objectPath, JSONSpan::Kind::object);
  if (!object) {
    return Unexpected(object.error());
  }
  const auto& members = (*object)->members;
  const Unexpected noPlace(EditError::missing(detail::dotted(objectPath)));
  std::string lines(lead);
  lines += valueText;
  if (before) {
    const std::optional<std::size_t> next = indexOf(members, *before);
    if (!next || (after ? *next == 0 || members[*next - 1].key != *after : *next != 0)) {
      return noPlace;
    }
    const std::vector<std::size_t> at = detail::byteOffsets(
        text, {(*object)->start, members[*next].keyStart, *next > 0 ? members[*next - 1].value.end : 0});
    const std::size_t previousEnd = *next > 0 ? at[2] : at[0] + 1;
    const std::optional<std::size_t> start = lineStartAfter(text, previousEnd, at[1]);
    if (!start || triviaCommas(text, *start, at[1]) != 0) {
      return noPlace;
    }
    lines += ',';
    lines += trail;
    return detail::applySplices(text, {{*start, *start, std::move(lines)}});
  }
  lines += trail;
  if (members.empty()) {
    const std::vector<std::size_t> at = detail::byteOffsets(text, {(*object)->start, (*object)->end});
    const std::optional<std::size_t> start =
        after ? std::nullopt : lineStartAfter(text, at[0] + 1, at[1] - 1);
    if (!start) {
      return noPlace;
    }
    return detail::applySplices(text, {{*start, *start, std::move(lines)}});
  }
  if (!after || members.back().key != *after) {
    return noPlace;
  }
  const std::vector<std::size_t> at = detail::byteOffsets(text, {members.back().value.end, (*object)->end});
  const std::size_t close = at[1] - 1;
  const std::optional<std::size_t> start = lineStartAfter(text, at[0], close);
  if (!start || triviaCommas(text, *start, close) != 0) {
    return noPlace;
  }
  std::vector<detail::Splice> splices{{*start, *start, std::move(lines)}};
  if (triviaCommas(text, at[0], *start) == 0) {
    splices.push_back({at[0], at[0], ","});
  }
  return detail::applySplices(text, std::move(splices));
}

} // namespace torvik::JSONSpanEditor

// Cutting a member out with the stretch of text it stands on, and putting such stretches back.
// The members of an object split its inside into stretches: the object's opening, then each
// member from just past the comma before it (or the opening brace) to just past its own comma,
// each end moved on past the line break that follows where there is one; then what is left
// before the closing brace. Where members stand on lines of their own the stretches are their
// lines; on a line they share, the stretch runs from comma to comma. Whatever stands between a
// member's value and its comma (`} ,`, `} /* x */ ,`) is its own, and stays with it where a last
// member without a trailing comma loses the comma. A member cut along its stretch and put back
// between the same neighbours gives back every byte, in whatever order several are put back, as
// long as each of them stood either on lines of its own or on a line with its neighbours on both
// sides, and the caller gives back what stood before the comma of a member that lost it.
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

/// Just past each comma in the trivia [from, to), comments aside.
std::vector<std::size_t> pastCommas(std::string_view text, std::size_t from, std::size_t to) {
  std::vector<std::size_t> commas;
  std::size_t i = from;
  while (i < to) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? to : end + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? to : end + 1;
    } else {
      if (text[i] == ',') {
        commas.push_back(i + 1);
      }
      ++i;
    }
  }
  return commas;
}

/// Just past the one comma in the trivia [from, to) that parts two members; nothing when there is
/// none or more than one.
std::optional<std::size_t> pastComma(std::string_view text, std::size_t from, std::size_t to) {
  const std::vector<std::size_t> commas = pastCommas(text, from, to);
  return commas.size() == 1 ? std::optional(commas.front()) : std::nullopt;
}

/// True when the trivia from `from` (white space and comments, no comma) ends exactly at `to`,
/// outside any comment: a comma put there is read as one.
bool triviaUpTo(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string_view::npos || end + 2 > to) {
        return false;
      }
      i = end + 2;
    } else if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = text.find('\n', i);
      if (end == std::string_view::npos || end + 1 > to) {
        return false;
      }
      i = end + 1;
    } else if (detail::isJSONWhitespace(text[i])) {
      ++i;
    } else {
      return false;
    }
  }
  return i == to;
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

std::optional<MemberCut> cutMemberLines(std::string_view text,
                                        const JSONSpan& root,
                                        const Path& objectPath,
                                        std::string_view key,
                                        std::string_view lostComma) {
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

  // Its stretch starts just past the comma before it (or the opening brace), and past the line
  // break after that where there is one: then what stands before its key on its line (blanks, a
  // block comment) is its own too.
  const std::optional<std::size_t> parted =
      first ? std::optional(previousEnd) : pastComma(text, previousEnd, keyStart);
  if (!parted) {
    return std::nullopt;
  }
  const std::optional<std::size_t> lineStart = lineStartAfter(text, *parted, keyStart);
  const bool lined = lineStart.has_value();
  const std::size_t leadStart = lined ? *lineStart : *parted;
  // A member with one after it takes the one comma after its value, with what stands before it.
  // A last one takes a trailing comma so too; without one, the member before it loses its comma.
  const std::vector<std::size_t> commas = pastCommas(text, valueEnd, nextKey);
  if (commas.size() > 1 || (!last && commas.empty())) {
    return std::nullopt;
  }
  const bool ownComma = !commas.empty();
  const std::size_t pastOwn = ownComma ? commas.front() : valueEnd;
  // A comma on a later line than its value leaves, where a last member loses it, a line that
  // belongs to no stretch.
  if (ownComma && text.substr(valueEnd, pastOwn - valueEnd).find('\n') != std::string_view::npos) {
    return std::nullopt;
  }
  // One that lost its comma takes what stood before that comma, where the caller kept it: it is
  // its own.
  std::size_t ownEnd = pastOwn;
  std::optional<std::string> toComma;
  if (ownComma) {
    toComma = std::string(text.substr(valueEnd, pastOwn - 1 - valueEnd));
  } else if (!lostComma.empty() && lostComma.find('\n') == std::string_view::npos &&
             valueEnd + lostComma.size() <= nextKey && text.substr(valueEnd, lostComma.size()) == lostComma &&
             triviaUpTo(text, valueEnd, valueEnd + lostComma.size())) {
    toComma = std::string(lostComma);
    ownEnd = valueEnd + lostComma.size();
  }
  // It ends where the next one starts: on lines of their own past the line break after its comma,
  // on a shared line right past the comma. A member that shares a line on one side only has no
  // stretch of its own.
  const std::optional<std::size_t> lineEnd = lineStartAfter(text, ownEnd, nextKey);
  if (lineEnd.has_value() != lined) {
    return std::nullopt;
  }
  const std::size_t trailEnd = lined ? *lineEnd : ownEnd;
  std::vector<detail::Splice> splices{{leadStart, trailEnd, {}}};
  std::optional<std::string> previousToComma;
  if (!first) {
    previousToComma = std::string(text.substr(previousEnd, *parted - 1 - previousEnd));
    if (last && !ownComma) {
      if (previousToComma->find('\n') != std::string::npos) {
        return std::nullopt;
      }
      splices.push_back({*parted - 1, *parted, {}});
    }
  }
  MemberCut cut{detail::applySplices(text, std::move(splices)),
                std::string(text.substr(leadStart, valueStart - leadStart)),
                std::string(text.substr(valueStart, valueEnd - valueStart)),
                std::string(text.substr(ownEnd, trailEnd - ownEnd))};
  cut.toComma = std::move(toComma);
  cut.previousToComma = std::move(previousToComma);
  return cut;
}

Expected<MemberCut, EditError> cutMember(std::string_view text,
                                         const JSONSpan& root,
                                         const Path& objectPath,
                                         std::string_view key,
                                         std::string_view lostComma) {
  if (std::optional<MemberCut> lines = cutMemberLines(text, root, objectPath, key, lostComma)) {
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
                      const MemberLines& lines,
                      const LinesPlace& place) {
  const std::optional<JSONSpan> root = parse(text);
  if (!root) {
    return Unexpected(EditError::notJSON());
  }
  return putMemberLines(text, *root, objectPath, lines, place);
}

Edited putMemberLines(std::string_view text,
                      const JSONSpan& root,
                      const Path& objectPath,
                      const MemberLines& lines,
                      const LinesPlace& place) {
  const auto object = detail::container(root, objectPath, JSONSpan::Kind::object);
  if (!object) {
    return Unexpected(object.error());
  }
  const auto& members = (*object)->members;
  const Unexpected noPlace(EditError::missing(detail::dotted(objectPath)));
  const std::optional<std::string>& after = place.after;
  const std::optional<std::string>& before = place.before;
  // A stretch cut from lines of its own ends in a line break; one cut from a shared line does not,
  // and goes back only into a shared line, right past the comma (or the opening brace).
  const bool lined = !lines.trail.empty() && lines.trail.back() == '\n';
  const auto stretchStart = [&](std::size_t parted, std::size_t limit) -> std::optional<std::size_t> {
    const std::optional<std::size_t> lineStart = lineStartAfter(text, parted, limit);
    if (lined) {
      return lineStart;
    }
    return lineStart ? std::nullopt : std::optional(parted);
  };
  const auto stretchOf = [&lines](bool comma) {
    std::string written(lines.lead);
    written += lines.valueText;
    written += lines.toComma;
    if (comma) {
      written += ',';
    }
    written += lines.trail;
    return written;
  };
  if (before) {
    const std::optional<std::size_t> next = indexOf(members, *before);
    if (!next || (after ? *next == 0 || members[*next - 1].key != *after : *next != 0)) {
      return noPlace;
    }
    const std::vector<std::size_t> at = detail::byteOffsets(
        text, {(*object)->start, members[*next].keyStart, *next > 0 ? members[*next - 1].value.end : 0});
    const std::optional<std::size_t> parted =
        *next > 0 ? pastComma(text, at[2], at[1]) : std::optional(at[0] + 1);
    const std::optional<std::size_t> start = parted ? stretchStart(*parted, at[1]) : std::nullopt;
    if (!start) {
      return noPlace;
    }
    return detail::applySplices(text, {{*start, *start, stretchOf(true)}});
  }
  if (members.empty()) {
    const std::vector<std::size_t> at = detail::byteOffsets(text, {(*object)->start, (*object)->end});
    const std::optional<std::size_t> start = after ? std::nullopt : stretchStart(at[0] + 1, at[1] - 1);
    if (!start) {
      return noPlace;
    }
    return detail::applySplices(text, {{*start, *start, stretchOf(place.commaWhenAlone)}});
  }
  if (!after || members.back().key != *after) {
    return noPlace;
  }
  const std::vector<std::size_t> at = detail::byteOffsets(text, {members.back().value.end, (*object)->end});
  const std::size_t valueEnd = at[0];
  const std::size_t close = at[1] - 1;
  // The last member keeps a trailing comma of its own, and the stretch then takes one too; else
  // the member gets back the comma it lost, after what stood before it, and the stretch goes
  // without.
  const std::vector<std::size_t> commas = pastCommas(text, valueEnd, close);
  if (commas.size() > 1) {
    return noPlace;
  }
  if (!commas.empty()) {
    const std::optional<std::size_t> start = stretchStart(commas.front(), close);
    if (!start) {
      return noPlace;
    }
    return detail::applySplices(text, {{*start, *start, stretchOf(true)}});
  }
  const std::size_t comma = valueEnd + place.afterToComma.size();
  if (comma > close || text.substr(valueEnd, place.afterToComma.size()) != place.afterToComma ||
      !triviaUpTo(text, valueEnd, comma)) {
    return noPlace;
  }
  const std::optional<std::size_t> start = stretchStart(comma, close);
  if (!start) {
    return noPlace;
  }
  if (*start == comma) {
    return detail::applySplices(text, {{comma, comma, "," + stretchOf(false)}});
  }
  return detail::applySplices(text, {{comma, comma, ","}, {*start, *start, stretchOf(false)}});
}

} // namespace torvik::JSONSpanEditor

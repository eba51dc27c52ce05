// How a parked entry goes back into a file its agent indented anew since the entry went off (four
// spaces for two, tabs for spaces): each of its lines keeps its number of levels, written with the
// file's level of now. One level is what begins the line of the servers object's key, which
// stands one level deep.
#include "switches/JSONSpanText.h"
#include "switches/ParkOutsideSteps.h"

#include <algorithm>

namespace torvik::ParkOutside::detail {

namespace {

constexpr std::string_view kBlanks = " \t";

/// Where the line after the one `at` stands on begins: past its line feed, its carriage return and
/// line feed, or its carriage return alone (a file may break its lines so); nothing on the last.
std::optional<std::size_t> nextLineStart(std::string_view part, std::size_t at) {
  const std::size_t lineBreak = part.find_first_of("\r\n", at);
  if (lineBreak == std::string_view::npos) {
    return std::nullopt;
  }
  const bool pair = part[lineBreak] == '\r' && lineBreak + 1 < part.size() && part[lineBreak + 1] == '\n';
  return lineBreak + (pair ? 2 : 1);
}

/// The text with the indentation of every line that begins in it (after each line break, and at
/// its start when `startsLine`) written in the unit `now` instead of `kept`: a line keeps its
/// number of levels. A blank line keeps its blanks where they are no whole levels. Nothing when
/// another line begins with anything but whole levels.
std::optional<std::string>
reindented(std::string_view part, bool startsLine, std::string_view kept, std::string_view now) {
  if (kept.empty()) {
    return std::nullopt; // no levels to count
  }
  std::string written;
  written.reserve(part.size() + part.size() / 4);
  std::size_t at = 0;
  for (bool lineStart = startsLine;; lineStart = true) {
    if (lineStart) {
      const std::size_t end = std::min(part.find_first_not_of(kBlanks, at), part.size());
      std::size_t levels = 0;
      std::size_t past = at;
      while (past + kept.size() <= end && part.substr(past, kept.size()) == kept) {
        past += kept.size();
        ++levels;
      }
      const bool blank = end == part.size() || part[end] == '\n' || part[end] == '\r';
      if (past != end && !blank) {
        return std::nullopt;
      }
      if (past != end) {
        written += part.substr(at, end - at);
      } else {
        for (std::size_t level = 0; level < levels; ++level) {
          written += now;
        }
      }
      at = end;
    }
    const std::optional<std::size_t> next = nextLineStart(part, at);
    if (!next) {
      written += part.substr(at);
      return written;
    }
    written += part.substr(at, *next - at);
    at = *next;
  }
}

/// True when the stretch kept with the entry begins a line of the file: it was cut along lines of
/// its own.
bool leadStartsLine(const ParkedStore::Entry& entry) {
  const ParkedStore::Lines* lines = stretchOf(entry);
  return lines != nullptr && !lines->trail.empty() &&
         (lines->trail.back() == '\n' || lines->trail.back() == '\r');
}

} // namespace

std::optional<std::string> keyLineIndent(std::string_view text, const JSONSpan::Member& member) {
  const std::size_t byte =
      std::min(JSONSpanEditor::detail::byteOffsets(text, {member.keyStart}).front(), text.size());
  // A line begins after a line feed or after a carriage return alone.
  const std::size_t start = byte == 0 ? std::string_view::npos : text.find_last_not_of(kBlanks, byte - 1);
  const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
  if (start != std::string_view::npos && text[start] != '\n' && text[start] != '\r') {
    return std::nullopt;
  }
  return std::string(text.substr(from, byte - from));
}

Indented withIndentation(ParkedStore::Entry entry, const std::optional<std::string>& levelNow) {
  const std::optional<std::string> levelThen = entry.lines ? entry.lines->level : std::nullopt;
  if (!levelThen || !levelNow || *levelThen == *levelNow) {
    return {std::move(entry), false};
  }
  ParkedStore::Entry written = entry;
  const auto follow = [&](std::string& part, bool startsLine) {
    std::optional<std::string> changed = reindented(part, startsLine, *levelThen, *levelNow);
    if (changed) {
      part = std::move(*changed);
    }
    return changed.has_value();
  };
  ParkedStore::Lines& lines = *written.lines;
  const bool followed = follow(written.raw, false) && follow(lines.lead, leadStartsLine(entry)) &&
                        follow(lines.trail, false) && follow(lines.previousToComma, false) &&
                        (!lines.toComma || follow(*lines.toComma, false)) &&
                        (!lines.gap || follow(lines.gap->text, false));
  if (!followed) {
    return {std::move(entry), true};
  }
  lines.level = levelNow;
  return {std::move(written), false};
}

} // namespace torvik::ParkOutside::detail

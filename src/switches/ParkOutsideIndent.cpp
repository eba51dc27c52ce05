// How a parked entry goes back into a file its agent indented anew since the entry went off (four
// spaces for two, tabs for spaces): each of its lines keeps its level, written in the file's unit.
#include "switches/JSONSpanText.h"
#include "switches/ParkOutsideSteps.h"

namespace torvik::ParkOutside::detail {

namespace {

constexpr std::string_view kBlanks = " \t";

/// One level of indentation, where `indent` is `depth` levels of spaces alike or of tabs alike
/// ("  " of "    " two deep); nothing else.
std::optional<std::string> unitOf(std::string_view indent, std::size_t depth) {
  if (depth == 0 || indent.empty() || indent.size() % depth != 0 ||
      indent.find_first_not_of(indent.front()) != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(indent.substr(0, indent.size() / depth));
}

/// The spaces and tabs that begin the text's last line; nothing when the text is one line that
/// does not begin a line of the file (`startsLine` false).
std::optional<std::string> lastLineIndent(std::string_view part, bool startsLine) {
  const std::size_t lineFeed = part.rfind('\n');
  if (lineFeed == std::string_view::npos && !startsLine) {
    return std::nullopt;
  }
  const std::size_t from = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
  const std::size_t end = std::min(part.find_first_not_of(kBlanks, from), part.size());
  return std::string(part.substr(from, end - from));
}

/// True when the stretch kept with the entry begins a line of the file: it was cut along lines of
/// its own.
bool leadStartsLine(const ParkedStore::Entry& entry) {
  const ParkedStore::Lines* lines = stretchOf(entry);
  return lines != nullptr && !lines->trail.empty() && lines->trail.back() == '\n';
}

/// The indentation of the line its key stood on when it went off: the last line of its lead, else
/// that of the closing bracket of a value written over lines, which stands where its key stood.
std::optional<std::string> keptIndent(const ParkedStore::Entry& entry) {
  if (entry.lines) {
    if (std::optional<std::string> indent = lastLineIndent(entry.lines->lead, leadStartsLine(entry))) {
      return indent;
    }
  }
  const std::optional<std::string> closing = lastLineIndent(entry.raw, false);
  const std::string_view last = std::string_view(entry.raw).substr(entry.raw.rfind('\n') + 1);
  if (!closing || last.substr(closing->size()).size() != 1) {
    return std::nullopt;
  }
  return closing;
}

/// The indentation of the members of the object now: that of the line of its neighbour (`place`)
/// where the neighbour's key begins one, else that of the first member whose key begins a line.
std::optional<std::string>
indentNow(std::string_view text, const JSONSpan& servers, const ParkedStore::Place& place) {
  std::vector<std::size_t> starts;
  starts.reserve(servers.members.size());
  for (const JSONSpan::Member& member : servers.members) {
    starts.push_back(member.keyStart);
  }
  const std::vector<std::size_t> bytes = JSONSpanEditor::detail::byteOffsets(text, starts);
  std::optional<std::string> first;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::optional<std::string> indent = JSONSpanEditor::detail::lineIndentAt(text, bytes[i]);
    if (!indent) {
      continue;
    }
    const std::string& key = servers.members[i].key;
    if (key == place.before || key == place.after) {
      return indent;
    }
    if (!first) {
      first = std::move(indent);
    }
  }
  return first;
}

/// The text with the indentation of every line that begins in it (after each line break, and at
/// its start when `startsLine`) written in the unit `now` instead of `kept`: a line keeps its
/// number of levels. A blank line keeps its blanks where they are no whole levels. Nothing when
/// another line begins with anything but whole levels.
std::optional<std::string>
reindented(std::string_view part, bool startsLine, std::string_view kept, std::string_view now) {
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
    const std::size_t lineFeed = part.find('\n', at);
    if (lineFeed == std::string_view::npos) {
      written += part.substr(at);
      return written;
    }
    written += part.substr(at, lineFeed + 1 - at);
    at = lineFeed + 1;
  }
}

} // namespace

Indented withIndentation(ParkedStore::Entry entry,
                         std::string_view text,
                         const JSONSpan& servers,
                         std::size_t depth,
                         const ParkedStore::Place& place) {
  const std::optional<std::string> kept = keptIndent(entry);
  const std::optional<std::string> now = kept ? indentNow(text, servers, place) : std::nullopt;
  if (!now || *now == *kept) {
    return {std::move(entry), false};
  }
  const std::optional<std::string> keptUnit = unitOf(*kept, depth);
  const std::optional<std::string> nowUnit = unitOf(*now, depth);
  if (!keptUnit || !nowUnit) {
    return {std::move(entry), true};
  }
  ParkedStore::Entry written = entry;
  const auto follow = [&](std::string& part, bool startsLine) {
    std::optional<std::string> changed = reindented(part, startsLine, *keptUnit, *nowUnit);
    if (changed) {
      part = std::move(*changed);
    }
    return changed.has_value();
  };
  bool followed = follow(written.raw, false);
  if (written.lines) {
    ParkedStore::Lines& lines = *written.lines;
    followed = followed && follow(lines.lead, leadStartsLine(entry)) && follow(lines.trail, false) &&
               follow(lines.previousToComma, false) && (!lines.toComma || follow(*lines.toComma, false)) &&
               (!lines.gap || follow(lines.gap->text, false));
  }
  if (!followed) {
    return {std::move(entry), true};
  }
  return {std::move(written), false};
}

} // namespace torvik::ParkOutside::detail

/*
 * Cuts a config text into lines, changes the list of lines, and joins it again with the untouched
 * lines as they were. Cuts fall only at line feeds, so a carriage return stays as the last
 * character of its line, and body and carriageReturn take the two apart. insert and both forms of
 * erase look after the end of the text, where a leftover carriage return would stand alone. Line
 * numbers count from 0 throughout, so a result of lineAt can index the list from split.
 */
#include "switches/ConfigLines.h"

#include "platform/Text.h"

#include <algorithm>

namespace torvik::ConfigLines {

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string_view line : views(text)) {
    lines.emplace_back(line);
  }
  return lines;
}

// A text with n line feeds gives n + 1 lines, so an empty text gives one empty line and the result
// is never empty. The views point into the caller's text and are valid only as long as it is.
std::vector<std::string_view> views(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t lineFeed = text.find('\n', start);
    if (lineFeed == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, lineFeed - start));
    start = lineFeed + 1;
  }
}

bool carriageReturnsEndLines(std::string_view text) {
  return !loneCarriageReturnLine(text);
}

std::optional<std::size_t> loneCarriageReturnLine(std::string_view text) {
  for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
    // The end of the text is tested first, so the next character is read only when there is one. A
    // carriage return that is the very last byte counts as lone.
    if (i + 1 == text.size() || text[i + 1] != '\n') {
      return lineAt(text, i);
    }
  }
  return std::nullopt;
}

std::size_t lineAt(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

std::string join(const std::vector<std::string>& lines) {
  std::size_t size = lines.size();
  for (const std::string& line : lines) {
    size += line.size();
  }
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      text += '\n';
    }
    text += lines[i];
  }
  return text;
}

// `after` must be the index of an existing line. The list is taken by value so that its strings
// can be trimmed and moved.
void insert(std::vector<std::string>& lines, std::size_t after, std::vector<std::string> inserted) {
  if (after + 1 == lines.size() && !inserted.empty() && inserted.back().ends_with('\r')) {
    inserted.back().pop_back();
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after) + 1,
               std::make_move_iterator(inserted.begin()), std::make_move_iterator(inserted.end()));
}

void erase(std::vector<std::string>& lines, std::size_t at) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  if (at == lines.size() && at > 0 && lines.back().ends_with('\r')) {
    lines.back().pop_back();
  }
}

void erase(std::vector<std::string>& lines, const std::vector<std::size_t>& at) {
  // Marking first makes order and repeats in the indices harmless, and an index past the end is
  // ignored.
  std::vector<bool> gone(lines.size(), false);
  for (const std::size_t i : at) {
    if (i < lines.size()) {
      gone[i] = true;
    }
  }
  const bool lastGone = !lines.empty() && gone.back();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (gone[i]) {
      continue;
    }
    // Kept lines slide down into the gaps: taking 1 and 3 out of a, b, c, d moves c to slot 1 and
    // leaves two lines. The test avoids moving a string onto itself, which could lose its content.
    if (kept != i) {
      lines[kept] = std::move(lines[i]);
    }
    ++kept;
  }
  lines.resize(kept);
  // As when the last line is taken out alone: the break before it goes with it.
  if (lastGone && !lines.empty() && lines.back().ends_with('\r')) {
    lines.back().pop_back();
  }
}

std::string_view body(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

std::string_view carriageReturn(std::string_view line) {
  return !line.empty() && line.back() == '\r' ? "\r" : "";
}

// The stripper must return an unchanged start of the line, since its length is used to find the
// comment. With '=' and the value 90, "port = 80 # web" becomes "port = 90  # web". The separator
// is looked for only in the stripped part, so one inside the comment is not matched.
std::string
replacingValue(std::string_view line, char separator, std::string_view value, CommentStripper strip) {
  const std::string_view content = body(line);
  const std::string stripped = strip(content);
  const std::string_view removed = content.substr(stripped.size());
  const std::size_t at = stripped.find(separator);
  if (at == std::string::npos) {
    return std::string(line);
  }
  std::string result = stripped.substr(0, at + 1);
  result += ' ';
  result += value;
  if (!removed.empty()) {
    result += "  ";
    result += removed;
  }
  result += carriageReturn(line);
  return result;
}

std::string comment(std::string_view line, CommentStripper strip) {
  const std::string_view content = body(line);
  return std::string(Text::trimBlanks(content.substr(strip(content).size())));
}

ChangedLines changedLines(std::string_view before, std::string_view after) {
  const std::vector<std::string> old = split(before);
  const std::vector<std::string> now = split(after);
  const std::size_t shorter = std::min(old.size(), now.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old[prefix] == now[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  // The limit keeps the two runs from sharing a line. From a, a to a, a, a the prefix is 2 and the
  // suffix 0, giving 0 removed and 1 added; without it the suffix would also reach 2 and the
  // unsigned subtraction below would wrap around. Lines are compared with their carriage returns,
  // so a changed line end counts as a changed line.
  while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
    ++suffix;
  }
  return {prefix, suffix, old.size() - prefix - suffix, now.size() - prefix - suffix};
}

} // namespace torvik::ConfigLines

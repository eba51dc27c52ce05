/*
 * Turns the text of a .desktop file into the few keys needed to find its program. parse() reads
 * line by line, passes each value through unescapedValue() and hands the Exec value on to
 * splitExec(); program() then picks the program from the resulting words. The functions keep no
 * state beyond the entry itself.
 */
#include "engine/DesktopEntry.h"

#include "platform/Text.h"

namespace torvik {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

std::string_view trimmed(std::string_view text) {
  return Text::trimSpacesAndTabs(text);
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
  DesktopEntry entry;
  bool inGroup = false;
  bool sawGroup = false;
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto end = text.find('\n', begin);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view line = text.substr(begin, end - begin);
    begin = end + 1;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    line = trimmed(line);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      // Another group, such as a desktop action with its own Name and Exec, ends the main one, so
      // its keys cannot overwrite the entry's.
      inGroup = line == kGroup;
      sawGroup = sawGroup || inGroup;
      continue;
    }
    // Only the first "=" separates, so an Exec value may hold assignments. Keys must match
    // exactly: "Name[de]" is ignored, and of a repeated key the last one counts.
    const auto equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) {
      continue;
    }
    const std::string_view key = trimmed(line.substr(0, equals));
    // Exec is escaped twice, and this layer comes off first: four backslashes inside quotes become
    // two here and one in splitExec().
    const std::string value = unescapedValue(trimmed(line.substr(equals + 1)));
    if (key == "Type") {
      entry.type = value;
    } else if (key == "Name") {
      entry.name = value;
    } else if (key == "Exec") {
      entry.exec = splitExec(value);
    } else if (key == "Hidden") {
      entry.hidden = value == "true";
    }
  }
  if (!sawGroup) {
    return std::nullopt;
  }
  return entry;
}

std::string DesktopEntry::unescapedValue(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
    case 's':
      text += ' ';
      break;
    case 'n':
      text += '\n';
      break;
    case 't':
      text += '\t';
      break;
    case 'r':
      text += '\r';
      break;
    case '\\':
      text += '\\';
      break;
    default: // not an escape of the string type: kept for the Exec rules
      text += '\\';
      text += value[i];
    }
  }
  return text;
}

std::vector<std::string> DesktopEntry::splitExec(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the word's text so that "" yields an empty word. Quotes may start or end
  // inside a word: a"b c"d gives the single word ab cd.
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size() &&
          std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        word += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (inWord) {
        words.push_back(std::move(word));
        word.clear();
        inWord = false;
      }
    } else if (c == '"') {
      quoted = true;
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  // Also takes the last word when its closing quote is missing.
  if (inWord) {
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<std::string> DesktopEntry::program() const {
  std::size_t at = 0;
  if (at < exec.size() && Text::lastPathComponent(exec[at]) == "env") {
    ++at;
    // Options are passed over as well: "env -i A=1 foo %U" gives foo. A lone "env" runs past the
    // end and gives none.
    while (at < exec.size() && (exec[at].find('=') != std::string::npos || exec[at].starts_with('-'))) {
      ++at;
    }
  }
  if (at >= exec.size() || exec[at].empty()) {
    return std::nullopt;
  }
  return exec[at];
}

} // namespace torvik

#include "masking/SecretMaskKnown.h"

#include "masking/KnownMatcher.h"
#include "masking/KnownReading.h"
#include "masking/SecretMask.h"
#include "masking/SecretMaskTokens.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace torvik::SecretMask::detail {

namespace {

// The length in bytes of a line break at `at` (LF, CR, VT, FF, NEL, LS, PS); 0 for any other.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead == '\n' || lead == '\r' || lead == '\v' || lead == '\f') {
    return 1;
  }
  if (lead == 0xC2) {
    return at + 1 < text.size() && byte(at + 1) == 0x85 ? 2 : 0;
  }
  if (lead == 0xE2) {
    return at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3
                                                                                                          : 0;
  }
  return 0;
}

// A value as it is matched: invisible characters out, each run of white space one space, each
// character composed with its marks.
std::string matchForm(std::string_view value) {
  return readForm(withoutInvisibles(value));
}

// A line of a value as it is matched: without the white space at its ends, as a line is indented.
std::string lineMatchForm(std::string_view line) {
  std::string form = matchForm(line);
  const auto first = form.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return form.substr(first, form.find_last_not_of(' ') + 1 - first);
}

// The lines of a value, when it has more than one.
std::vector<std::string_view> linesOf(std::string_view value) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (const std::size_t length = lineBreakLength(value, at); length > 0) {
      lines.push_back(value.substr(start, at - start));
      start = at + length;
      at = start - 1;
    }
  }
  if (!lines.empty()) {
    lines.push_back(value.substr(start));
  }
  return lines;
}

// The value with its escaped line breaks ("\n", "\r\n") read as line breaks: a value stored on
// one line (a key exported with "\n" between its lines) is printed with real ones by a program
// that reads it. Only where every backslash in it begins one: in a Windows path most begin none,
// and "\new" there is a folder's name. Nothing where it holds none.
std::string withEscapedLineBreaksRead(std::string_view value) {
  if (value.find('\\') == std::string_view::npos) {
    return {};
  }
  std::string out;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '\\') {
      out += value[at];
    } else if (value.substr(at, 2) == "\\n") {
      out += '\n';
      ++at;
    } else if (value.substr(at, 4) == "\\r\\n") {
      out += "\r\n";
      at += 3;
    } else {
      return {};
    }
  }
  return out.size() < value.size() ? out : std::string();
}

} // namespace

std::vector<std::string> usableLongestFirst(const std::vector<std::string>& known) {
  std::vector<std::pair<std::size_t, std::string>> sized;
  std::unordered_set<std::string> seen;
  const auto add = [&sized, &seen](std::string value) {
    if (!isUsableKnownValue(value) || !seen.insert(value).second) {
      return;
    }
    sized.emplace_back(characterCount(value), std::move(value));
  };
  const auto addWithLines = [&add](std::string_view value) {
    add(matchForm(value));
    for (const std::string_view line : linesOf(value)) {
      add(lineMatchForm(line));
    }
  };
  for (const auto& value : known) {
    addWithLines(value);
    if (const std::string broken = withEscapedLineBreaksRead(value); !broken.empty()) {
      addWithLines(broken);
    }
  }
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> values;
  values.reserve(sized.size());
  for (auto& entry : sized) {
    values.push_back(std::move(entry.second));
  }
  return values;
}

std::string maskKnownValues(std::string_view text, const std::vector<std::string>& usable) {
  if (usable.empty() || text.empty()) {
    return std::string(text);
  }
  return matcherFor(usable)->masked(text);
}

} // namespace torvik::SecretMask::detail

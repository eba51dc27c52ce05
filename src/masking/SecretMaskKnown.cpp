#include "masking/SecretMaskKnown.h"

#include "masking/SecretMask.h"
#include "masking/SecretMaskTokens.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>

namespace torvik::SecretMask::detail {

namespace {

// Where a text was cut: what stood on the other side of it is gone.
constexpr std::string_view kCutMark = "\u2026";
constexpr std::size_t kShortestPiece = 3;

// The length in bytes of a white-space character at `at` (the White_Space property); 0 for any other.
std::size_t spaceLength(std::string_view text, std::size_t at) {
  const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead == ' ' || (lead >= '\t' && lead <= '\r')) {
    return 1;
  }
  if (lead < 0xC2 || lead > 0xE3) {
    return 0;
  }
  const std::size_t left = text.size() - at;
  if (lead == 0xC2) {
    return left >= 2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xA0) ? 2 : 0; // NEL, no-break space
  }
  if (left < 3) {
    return 0;
  }
  const unsigned char second = byte(at + 1);
  const unsigned char third = byte(at + 2);
  switch (lead) {
  case 0xE1:
    return second == 0x9A && third == 0x80 ? 3 : 0; // U+1680
  case 0xE2:
    // U+2000 to U+200A, U+2028, U+2029, U+202F; U+205F.
    return (second == 0x80 && (third <= 0x8A || third == 0xA8 || third == 0xA9 || third == 0xAF)) ||
                   (second == 0x81 && third == 0x9F)
               ? 3
               : 0;
  case 0xE3:
    return second == 0x80 && third == 0x80 ? 3 : 0; // U+3000
  default:
    return 0;
  }
}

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

// A text in the form values are matched in: invisible characters out, each run of white space one
// space. Kept beside the text it came from, so that a stretch of it names the stretch of the text it
// reads.
class MatchText {
public:
  explicit MatchText(std::string_view text) : m_original(text) {
    if (!needsOwnForm(text)) {
      return;
    }
    m_same = false;
    m_form.reserve(text.size());
    std::size_t removed = 0;
    bool inSpace = false;
    for (std::size_t at = 0; at < text.size();) {
      if (const std::size_t invisible = invisibleAt(text, at); invisible > 0) {
        removed += invisible;
        at += invisible;
        continue;
      }
      if (const std::size_t space = spaceAt(text, at); space > 0) {
        if (inSpace) {
          removed += space;
        } else {
          emit(" ", removed);
          removed += space - 1;
          inSpace = true;
        }
        at += space;
        continue;
      }
      // Up to the next white space or invisible character, the text stays as it is.
      std::size_t end = at + 1;
      while (end < text.size() && spaceAt(text, end) == 0 && invisibleAt(text, end) == 0) {
        ++end;
      }
      emit(text.substr(at, end - at), removed);
      inSpace = false;
      at = end;
    }
  }

  std::string_view text() const { return m_same ? m_original : std::string_view(m_form); }

  /// Where in the original text the character that begins at `at` of this form begins.
  std::size_t begin(std::size_t at) const {
    if (m_same) {
      return at;
    }
    if (at >= m_form.size()) {
      return m_original.size();
    }
    const auto after =
        std::upper_bound(m_shifts.begin(), m_shifts.end(), at,
                         [](std::size_t value, const Shift& shift) { return value < shift.at; });
    return at + (after == m_shifts.begin() ? 0 : std::prev(after)->removed);
  }

  /// Where in the original text the stretch of this form that ends at `at` ends.
  std::size_t end(std::size_t at) const {
    if (m_same || at == 0) {
      return at;
    }
    // A space stands for a whole run, which ends where the next character begins.
    return m_form[at - 1] == ' ' ? begin(at) : begin(at - 1) + 1;
  }

private:
  struct Shift {
    std::size_t at;      ///< a position of this form
    std::size_t removed; ///< the original's bytes left out before it
  };

  // The lead bytes of white space and of invisible characters (those beyond ASCII begin with C2 to
  // E3, D8 or EF): most bytes are told apart by this alone.
  static bool mayBeSpaceOrInvisible(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || (byte >= '\t' && byte <= '\r') || (byte >= 0xC2 && byte <= 0xE3) || byte == 0xD8 ||
           byte == 0xEF;
  }
  static std::size_t spaceAt(std::string_view text, std::size_t at) {
    return mayBeSpaceOrInvisible(text[at]) ? spaceLength(text, at) : 0;
  }
  static std::size_t invisibleAt(std::string_view text, std::size_t at) {
    return mayBeSpaceOrInvisible(text[at]) ? invisibleLength(text, at) : 0;
  }

  // Whether the form differs from the text: it holds white space other than single spaces, or an
  // invisible character.
  static bool needsOwnForm(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (!mayBeSpaceOrInvisible(text[at])) {
        continue;
      }
      if (text[at] == ' ' ? at + 1 < text.size() && spaceAt(text, at + 1) > 0
                          : spaceLength(text, at) > 0 || invisibleLength(text, at) > 0) {
        return true;
      }
    }
    return false;
  }

  void emit(std::string_view piece, std::size_t removed) {
    if (removed != (m_shifts.empty() ? 0 : m_shifts.back().removed)) {
      m_shifts.push_back({m_form.size(), removed});
    }
    m_form += piece;
  }

  std::string_view m_original;
  bool m_same = true;
  std::string m_form;
  std::vector<Shift> m_shifts;
};

// A value as it is matched: each run of white space one space.
std::string matchForm(std::string_view value) {
  const std::string visible = withoutInvisibles(value);
  return std::string(MatchText(visible).text());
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

struct Stretch {
  std::size_t begin;
  std::size_t end;
};

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The lengths of the borders of a pattern: entry i is the length of the longest proper prefix of
// pattern[0, i] that is also a suffix of it.
std::vector<std::size_t> borderTable(std::string_view pattern) {
  std::vector<std::size_t> borders(pattern.size(), 0);
  for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
    while (k > 0 && pattern[i] != pattern[k]) {
      k = borders[k - 1];
    }
    if (pattern[i] == pattern[k]) {
      ++k;
    }
    borders[i] = k;
  }
  return borders;
}

// One value, ready to find its pieces beside a cut.
struct PieceFinder {
  std::string_view value;
  std::string reversed;
  std::vector<std::size_t> forward;  ///< borders of the value
  std::vector<std::size_t> backward; ///< borders of the reversed value
  std::bitset<256> bytes;            ///< the bytes the value holds

  explicit PieceFinder(std::string_view v)
      : value(v), reversed(v.rbegin(), v.rend()), forward(borderTable(v)), backward(borderTable(reversed)) {
    for (const char c : v) {
      bytes.set(static_cast<unsigned char>(c));
    }
  }

  // Whether the bytes around a cut can be part of this value at all: a fast way past most cuts.
  bool mayHold(std::string_view piece) const {
    return std::all_of(piece.begin(), piece.end(),
                       [this](char c) { return bytes.test(static_cast<unsigned char>(c)); });
  }

  bool isPiece(std::string_view piece) const {
    return piece.size() >= kShortestPiece && characterCount(piece) >= kShortestPiece;
  }

  // The length of the longest beginning of the value, not all of it, that ends at `end`.
  std::size_t beginningBefore(std::string_view text, std::size_t end) const {
    if (value.size() <= kShortestPiece || end < kShortestPiece ||
        !mayHold(text.substr(end - kShortestPiece, kShortestPiece))) {
      return 0;
    }
    std::size_t matched = 0;
    for (std::size_t i = end - std::min(end, value.size() - 1); i < end; ++i) {
      while (matched > 0 && value[matched] != text[i]) {
        matched = forward[matched - 1];
      }
      if (value[matched] == text[i]) {
        ++matched;
      }
    }
    for (; matched > 0; matched = forward[matched - 1]) {
      if (!isContinuationByte(value[matched]) && isPiece(value.substr(0, matched))) {
        return matched;
      }
    }
    return 0;
  }

  // The length of the longest end of the value, not all of it, that begins at `begin`.
  std::size_t endAfter(std::string_view text, std::size_t begin) const {
    const std::size_t room = text.size() - begin;
    if (value.size() <= kShortestPiece || room < kShortestPiece ||
        !mayHold(text.substr(begin, kShortestPiece))) {
      return 0;
    }
    std::size_t matched = 0;
    for (std::size_t i = begin + std::min(room, value.size() - 1); i > begin; --i) {
      const char c = text[i - 1];
      while (matched > 0 && reversed[matched] != c) {
        matched = backward[matched - 1];
      }
      if (reversed[matched] == c) {
        ++matched;
      }
    }
    for (; matched > 0; matched = backward[matched - 1]) {
      const std::size_t start = value.size() - matched;
      if (!isContinuationByte(value[start]) && isPiece(value.substr(start))) {
        return matched;
      }
    }
    return 0;
  }
};

// The stretches of a matched form that hold a value, or a piece of one beside a cut.
std::vector<Stretch> valueStretches(std::string_view text, const std::vector<std::string>& usable) {
  std::vector<Stretch> found;
  for (const auto& value : usable) {
    for (auto at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1)) {
      found.push_back({at, at + value.size()});
    }
  }
  auto cut = text.find(kCutMark);
  if (cut == std::string_view::npos) {
    return found;
  }
  std::vector<PieceFinder> finders;
  finders.reserve(usable.size());
  for (const auto& value : usable) {
    finders.emplace_back(value);
  }
  for (; cut != std::string_view::npos; cut = text.find(kCutMark, cut + kCutMark.size())) {
    const std::size_t after = cut + kCutMark.size();
    std::size_t before = 0;
    std::size_t behind = 0;
    for (const PieceFinder& finder : finders) {
      before = std::max(before, finder.beginningBefore(text, cut));
      behind = std::max(behind, finder.endAfter(text, after));
    }
    if (before > 0) {
      found.push_back({cut - before, cut});
    }
    if (behind > 0) {
      found.push_back({after, after + behind});
    }
  }
  return found;
}

} // namespace

std::vector<std::string> usableLongestFirst(const std::vector<std::string>& known) {
  std::vector<std::pair<std::size_t, std::string>> sized;
  const auto add = [&sized](std::string value) {
    if (!isUsableKnownValue(value) || std::any_of(sized.begin(), sized.end(), [&value](const auto& entry) {
          return entry.second == value;
        })) {
      return;
    }
    sized.emplace_back(characterCount(value), std::move(value));
  };
  for (const auto& value : known) {
    add(matchForm(value));
    for (const std::string_view line : linesOf(value)) {
      add(lineMatchForm(line));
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
  const MatchText form(text);
  std::vector<Stretch> stretches = valueStretches(form.text(), usable);
  if (stretches.empty()) {
    return std::string(text);
  }
  std::sort(stretches.begin(), stretches.end(),
            [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < stretches.size();) {
    Stretch merged = stretches[i];
    for (++i; i < stretches.size() && stretches[i].begin < merged.end; ++i) {
      merged.end = std::max(merged.end, stretches[i].end);
    }
    const std::size_t begin = form.begin(merged.begin);
    out.append(text, copied, begin - copied);
    out += dots;
    copied = form.end(merged.end);
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

} // namespace torvik::SecretMask::detail

#include "masking/KnownMatcher.h"

#include "masking/KnownCutRemains.h"
#include "masking/KnownEscapes.h"
#include "masking/KnownReading.h"
#include "masking/SecretMask.h"
#include "masking/SecretMaskKnown.h"
#include "masking/SecretMaskTokens.h"

#include <algorithm>
#include <array>

namespace torvik::SecretMask::detail {

namespace {

// Where a text was cut: what stood on the other side of it is gone.
constexpr std::string_view kCutMark = "\u2026";
constexpr std::size_t kShortestPiece = 3;
constexpr std::size_t kRecentLists = 4;

bool isPiece(std::string_view piece) {
  return piece.size() >= kShortestPiece && characterCount(piece) >= kShortestPiece;
}

// What the automaton looks for: each value as it is matched and, for one with spaces, the value
// with a plus sign for each space, as a form or a query string writes a space.
std::vector<std::string> patternsOf(const std::vector<std::string>& usable) {
  std::vector<std::string> patterns;
  patterns.reserve(usable.size());
  for (const std::string& value : usable) {
    std::string form = readForm(value);
    if (form.find(' ') != std::string::npos) {
      std::string plus = form;
      std::replace(plus.begin(), plus.end(), ' ', '+');
      patterns.push_back(std::move(form));
      patterns.push_back(std::move(plus));
    } else {
      patterns.push_back(std::move(form));
    }
  }
  return patterns;
}

std::vector<std::string> backwards(const std::vector<std::string>& patterns) {
  std::vector<std::string> out;
  out.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    out.emplace_back(pattern.rbegin(), pattern.rend());
  }
  return out;
}

std::size_t longestOf(const std::vector<std::string>& patterns) {
  std::size_t longest = 0;
  for (const std::string& pattern : patterns) {
    longest = std::max(longest, pattern.size());
  }
  return longest;
}

} // namespace

KnownMatcher::KnownMatcher(const std::vector<std::string>& known)
    : m_usable(usableLongestFirst(known)), m_patterns(patternsOf(m_usable)), m_longest(longestOf(m_patterns)),
      m_forward(m_patterns), m_backward(backwards(m_patterns)) {
  for (const std::string& pattern : m_patterns) {
    m_valueEscapes |= escapesBegun(pattern);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const auto byte = static_cast<unsigned char>(pattern[i]);
      m_bytes.set(byte);
      if (i + 1 < pattern.size()) {
        m_neighbours.set(byte * 256U + static_cast<unsigned char>(pattern[i + 1]));
      }
    }
  }
}

// Whether joining the text's wrapped lines can spell a value: a value across a line break has the
// bytes on either side of it side by side. Where the bytes around a break are not ASCII (an
// invisible character, a mark, white space beyond ASCII), or a letter after it may be composed
// with a mark, or the text holds a control sequence, which may stand beside a break, the answer is
// yes.
bool KnownMatcher::mayJoinAcrossLineBreaks(std::string_view text) const {
  const auto byteAt = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const auto isBlank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = byteAt(at);
    if (c >= 0x80) {
      const std::string_view rest = text.substr(at);
      if (rest.starts_with("\u0085") || rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
        return true; // a line break beyond ASCII: judged as written
      }
      continue;
    }
    if (c == 0x1B) {
      return true; // a control sequence beside a break reads as nothing: judged as written
    }
    if (c < '\n' || c > '\r') {
      continue;
    }
    std::size_t begin = at;
    while (begin > 0 && isBlank(byteAt(begin - 1))) {
      --begin;
    }
    std::size_t end = at + 1;
    while (end < text.size() && isBlank(byteAt(end))) {
      ++end;
    }
    if (begin > 0 && end < text.size()) {
      const unsigned char before = byteAt(begin - 1);
      const unsigned char after = byteAt(end);
      // A letter after the break may take the marks after it, and then reads composed.
      const bool marksMayFollow = end + 1 < text.size() && byteAt(end + 1) >= 0x80;
      if (before >= 0x80 || after >= 0x80 || marksMayFollow || m_neighbours.test(before * 256U + after)) {
        return true;
      }
    }
    at = end - 1;
  }
  return false;
}

// The kinds of escape to decode a text with: every kind; and where a value may hold the first
// character of an escape, the kinds the text holds with each set of such kinds left as written (a
// value with "\$" in it, printed as markup, is no shell's "$").
KnownMatcher::Decodings KnownMatcher::decodingsOf(std::string_view text) const {
  Decodings decodings;
  decodings.kinds[decodings.count++] = Escapes::all;
  if (m_valueEscapes == 0) {
    return decodings;
  }
  const unsigned held = escapesHeld(text);
  const unsigned written = held & m_valueEscapes;
  for (unsigned kinds = written; kinds != 0; kinds = (kinds - 1) & written) {
    if ((held & ~kinds) != 0) {
      decodings.kinds[decodings.count++] = held & ~kinds;
    }
  }
  return decodings;
}

std::vector<KnownMatcher::Stretch> KnownMatcher::stretches(std::string_view text) const {
  std::vector<Stretch> found;
  if (empty() || text.empty()) {
    return found;
  }
  const auto addReading = [this, &found, text](const Reading& way) {
    const KnownReading reading(text, way);
    for (const Stretch& stretch : readingStretches(reading.text())) {
      const auto [begin, end] = reading.original(stretch.begin, stretch.end);
      found.push_back({begin, end});
    }
    // A text escaped twice (a JSON log line quoting a JSON body, a query string encoded again) is
    // decoded once more where the decoded text still holds an escape.
    if (way.escapes == 0 || way.plusIsSpace || way.bytes != ByteEscapes::utf8 ||
        !holdsEscape(reading.text())) {
      return;
    }
    const Decodings again = decodingsOf(reading.text());
    for (std::size_t i = 0; i < again.count; ++i) {
      const KnownReading twice(reading.text(), {again.kinds[i], way.unwrapped});
      for (const Stretch& stretch : readingStretches(twice.text())) {
        const auto [onceBegin, onceEnd] = twice.original(stretch.begin, stretch.end);
        const auto [begin, end] = reading.original(onceBegin, onceEnd);
        found.push_back({begin, end});
      }
    }
  };
  // The text as written, and once its wrapped lines are joined where that may spell a value.
  const bool breaks = holdsLineBreak(text) && mayJoinAcrossLineBreaks(text);
  addReading({});
  if (breaks) {
    addReading({0, true});
  }
  // As it reads with its escapes decoded, wrapped lines joined or not (an escape may stand for a
  // line break too): a plus sign read as itself, and as a space; hexadecimal byte escapes read as
  // UTF-8, and as characters of their numbers.
  if (!holdsEscape(text)) {
    return found;
  }
  const Decodings decodings = decodingsOf(text);
  const bool plus = holdsPlus(text);
  const bool byteCharacters = holdsUTF8InByteEscapes(text);
  for (std::size_t i = 0; i < decodings.count; ++i) {
    const unsigned escapes = decodings.kinds[i];
    for (const bool unwrapped : {false, true}) {
      addReading({escapes, unwrapped});
      if (plus && (escapes & Escapes::percent) != 0) {
        addReading({escapes, unwrapped, true});
      }
      if (byteCharacters && (escapes & Escapes::backslash) != 0) {
        addReading({escapes, unwrapped, false, ByteEscapes::codePoints});
      }
    }
  }
  return found;
}

std::vector<KnownMatcher::Stretch> KnownMatcher::readingStretches(std::string_view reading) const {
  std::vector<Stretch> found;
  ValueAutomaton::State state = ValueAutomaton::kStart;
  for (std::size_t at = 0; at < reading.size(); ++at) {
    state = m_forward.next(state, static_cast<unsigned char>(reading[at]));
    const std::size_t length = m_forward.longestEnding(state);
    if (length == 0) {
      continue;
    }
    // Occurrences that overlap are kept as one stretch.
    Stretch hit{at + 1 - length, at + 1};
    while (!found.empty() && hit.begin < found.back().end) {
      hit.begin = std::min(hit.begin, found.back().begin);
      found.pop_back();
    }
    found.push_back(hit);
  }
  addPiecesBesideCuts(reading, found);
  return found;
}

void KnownMatcher::addPiecesBesideCuts(std::string_view reading, std::vector<Stretch>& found) const {
  auto cut = reading.find(kCutMark);
  if (cut == std::string_view::npos) {
    return;
  }
  // Whether the three bytes before `end` are all bytes that a value holds: a piece needs them, and
  // most places beside a cut have none.
  const auto endsHeldBytes = [this, reading](std::size_t end) {
    return m_bytes.test(static_cast<unsigned char>(reading[end - 1])) &&
           m_bytes.test(static_cast<unsigned char>(reading[end - 2])) &&
           m_bytes.test(static_cast<unsigned char>(reading[end - 3]));
  };
  for (; cut != std::string_view::npos; cut = reading.find(kCutMark, cut + kCutMark.size())) {
    // A cut can fall inside an escape, inside the line break and indentation of a wrapped line, or
    // between a letter and its mark: what it left stands between the piece and the mark, and is
    // masked with the piece. Each way of reading it may find a piece (of another value), and the
    // union of them is masked.
    for (std::size_t left = 0; left + kShortestPiece <= std::min(cut, kLongestLeftByCut + kShortestPiece);
         ++left) {
      const std::size_t end = cut - left;
      if (!endsHeldBytes(end) || (left > 0 && !isLeftBeforeCut(reading.substr(end, left)))) {
        continue;
      }
      if (const std::size_t before = beginningBefore(reading, end); before > 0) {
        found.push_back({cut - left - before, cut});
      }
    }
    const std::size_t after = cut + kCutMark.size();
    for (std::size_t left = 0;
         left + kShortestPiece <= std::min(reading.size() - after, kLongestLeftByCut + kShortestPiece);
         ++left) {
      if (!endsHeldBytes(after + left + kShortestPiece) ||
          (left > 0 && !isLeftAfterCut(reading.substr(after, left)))) {
        continue;
      }
      if (const std::size_t behind = endAfter(reading, after + left); behind > 0) {
        found.push_back({after, after + left + behind});
      }
    }
  }
}

// The length of the longest beginning of a value that ends at `cut`.
std::size_t KnownMatcher::beginningBefore(std::string_view reading, std::size_t cut) const {
  if (cut < kShortestPiece) {
    return 0;
  }
  ValueAutomaton::State state = ValueAutomaton::kStart;
  for (std::size_t at = cut - std::min(cut, m_longest); at < cut; ++at) {
    state = m_forward.next(state, static_cast<unsigned char>(reading[at]));
  }
  for (; state != ValueAutomaton::kStart; state = m_forward.shorter(state)) {
    const std::size_t depth = m_forward.depth(state);
    const std::string& pattern = m_patterns[m_forward.patternOf(state)];
    if ((depth == pattern.size() || !isContinuationByte(pattern[depth])) &&
        isPiece(std::string_view(pattern).substr(0, depth))) {
      return depth;
    }
  }
  return 0;
}

// The length of the longest end of a value that begins at `begin`.
std::size_t KnownMatcher::endAfter(std::string_view reading, std::size_t begin) const {
  const std::size_t room = reading.size() - begin;
  if (room < kShortestPiece) {
    return 0;
  }
  ValueAutomaton::State state = ValueAutomaton::kStart;
  for (std::size_t at = begin + std::min(room, m_longest); at > begin; --at) {
    state = m_backward.next(state, static_cast<unsigned char>(reading[at - 1]));
  }
  for (; state != ValueAutomaton::kStart; state = m_backward.shorter(state)) {
    const std::size_t depth = m_backward.depth(state);
    const std::string& pattern = m_patterns[m_backward.patternOf(state)];
    const std::size_t start = pattern.size() - depth;
    if (!isContinuationByte(pattern[start]) && isPiece(std::string_view(pattern).substr(start))) {
      return depth;
    }
  }
  return 0;
}

std::string KnownMatcher::masked(std::string_view text) const {
  std::vector<Stretch> found = stretches(text);
  if (found.empty()) {
    return std::string(text);
  }
  std::sort(found.begin(), found.end(), [](const Stretch& a, const Stretch& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < found.size();) {
    Stretch merged = found[i];
    for (++i; i < found.size() && found[i].begin < merged.end; ++i) {
      merged.end = std::max(merged.end, found[i].end);
    }
    out.append(text, copied, merged.begin - copied);
    out += dots;
    copied = merged.end;
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

bool KnownMatcher::finds(std::string_view text) const {
  return !stretches(text).empty();
}

bool KnownMatcher::holdsAsWritten(std::string_view text) const {
  ValueAutomaton::State state = ValueAutomaton::kStart;
  for (const char c : text) {
    state = m_forward.next(state, static_cast<unsigned char>(c));
    if (m_forward.longestEnding(state) > 0) {
      return true;
    }
  }
  return false;
}

bool KnownMatcher::findsOverlapping(std::string_view text, std::size_t begin, std::size_t end) const {
  const std::vector<Stretch> found = stretches(text);
  return std::any_of(found.begin(), found.end(),
                     [&](const Stretch& stretch) { return stretch.begin < end && stretch.end > begin; });
}

std::shared_ptr<const KnownMatcher> matcherFor(const std::vector<std::string>& known) {
  static const auto kNone = std::make_shared<const KnownMatcher>(std::vector<std::string>{});
  if (known.empty()) {
    return kNone;
  }
  // Masking is called with the same few lists over and over (a server's values, for each of its
  // texts): the last few lists a thread met are kept with their matchers.
  struct Recent {
    std::vector<std::string> known;
    std::shared_ptr<const KnownMatcher> matcher;
  };
  thread_local std::vector<Recent> recent;
  for (auto entry = recent.begin(); entry != recent.end(); ++entry) {
    if (entry->known == known) {
      std::rotate(recent.begin(), entry, entry + 1);
      return recent.front().matcher;
    }
  }
  auto matcher = std::make_shared<const KnownMatcher>(known);
  recent.insert(recent.begin(), Recent{known, matcher});
  if (recent.size() > kRecentLists) {
    recent.pop_back();
  }
  return matcher;
}

} // namespace torvik::SecretMask::detail

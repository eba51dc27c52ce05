#include "switches/JSONEditCheck.h"

#include "platform/Json.h"
#include "platform/Unicode.h"
#include "switches/JSONTokenizer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace torvik::JSONEditCheck {

namespace {

using Kind = JSONTokenizer::Kind;
using Token = JSONTokenizer::Token;
using Change = MemberEdit::Change;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

/// The length of the bytes both texts begin with; compared a block at a time.
std::size_t commonPrefix(std::string_view a, std::string_view b) {
  constexpr std::size_t kBlock = 4096;
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t at = 0;
  while (limit - at >= kBlock && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) {
    at += kBlock;
  }
  while (at < limit && a[at] == b[at]) {
    ++at;
  }
  return at;
}

/// The length of the bytes both texts end with, at most `limit`.
std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit) {
  constexpr std::size_t kBlock = 4096;
  std::size_t length = 0;
  while (limit - length >= kBlock && std::memcmp(a.data() + a.size() - length - kBlock,
                                                 b.data() + b.size() - length - kBlock, kBlock) == 0) {
    length += kBlock;
  }
  while (length < limit && a[a.size() - length - 1] == b[b.size() - length - 1]) {
    ++length;
  }
  return length;
}

/// A name that JSON writes between quotes as it is, so a key without escapes that has the same
/// bytes is that name and no other key is.
bool writtenAsIs(std::string_view name) {
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

std::string_view raw(std::string_view text, const Token& token) {
  return text.substr(token.start, token.end - token.start);
}

std::string_view keyText(std::string_view text, const Token& token) {
  return text.substr(token.start + 1, token.end - token.start - 2);
}

/// Follows the objects on the edit's path while the old text is read: where each one opens, that
/// each key on the path is there exactly once, and where the edited member stands.
class PathTracker {
public:
  PathTracker(std::string_view text, const MemberEdit& edit)
      : m_text(text), m_edit(edit), m_counts(edit.objectPath.size() + 1, 0) {}

  /// Takes the next token; false when the path cannot be vouched for.
  bool see(const Token& token) {
    if (token.container == JSONTokenizer::kTop && token.kind == Kind::openObject) {
      m_open.push_back(token.start);
    } else if (m_valueOf != kNone && m_previous.kind == Kind::colon) {
      if (!valueStarts(token)) {
        return false;
      }
    } else if (token.kind == Kind::key && !key(token)) {
      return false;
    }
    if (m_valueStart != kNone && m_valueEnd == kNone && token.container == objectOpen() &&
        (token.kind == Kind::closeObject || token.kind == Kind::closeArray)) {
      m_valueEnd = token.end;
    }
    if (token.kind == Kind::comma && m_valueEnd != kNone && m_previous.end == m_valueEnd &&
        token.container == objectOpen()) {
      m_commaAfter = token.start;
    }
    m_previous = token;
    return true;
  }

  /// Every object on the path was found once and the edited member is there as the change needs.
  bool complete() const {
    if (m_open.size() != m_counts.size()) {
      return false;
    }
    for (std::size_t level = 0; level + 1 < m_counts.size(); ++level) {
      if (m_counts[level] != 1) {
        return false;
      }
    }
    const int members = m_counts.back();
    switch (m_edit.change) {
    case Change::remove:
    case Change::replace:
      return members == 1 && m_valueEnd != kNone;
    case Change::add:
      return members == 0;
    case Change::set:
      return members == 0 || m_valueEnd != kNone;
    }
    return false;
  }

  bool present() const { return m_counts.back() == 1; }
  std::size_t objectOpen() const { return m_open.size() == m_counts.size() ? m_open.back() : kNone; }
  std::size_t keyStart() const { return m_keyStart; }
  std::size_t valueStart() const { return m_valueStart; }
  std::size_t valueEnd() const { return m_valueEnd; }
  std::size_t commaBefore() const { return m_commaBefore; }
  std::size_t commaAfter() const { return m_commaAfter; }

private:
  std::string_view target(std::size_t level) const {
    return level < m_edit.objectPath.size() ? std::string_view(m_edit.objectPath[level])
                                            : std::string_view(m_edit.key);
  }

  bool key(const Token& token) {
    const auto level = std::find(m_open.begin(), m_open.end(), token.container);
    if (level == m_open.end()) {
      return true;
    }
    const std::string_view name = keyText(m_text, token);
    // An escaped key may spell the name another way.
    if (name.find('\\') != std::string_view::npos) {
      return false;
    }
    const auto index = static_cast<std::size_t>(level - m_open.begin());
    if (name != target(index)) {
      return true;
    }
    // A repeated key leaves the document its last value, while an edit takes the first.
    if (++m_counts[index] > 1) {
      return false;
    }
    m_valueOf = index;
    if (index + 1 == m_counts.size()) {
      m_keyStart = token.start;
      m_commaBefore = m_previous.kind == Kind::comma ? m_previous.start : kNone;
    }
    return true;
  }

  bool valueStarts(const Token& token) {
    const std::size_t level = std::exchange(m_valueOf, kNone);
    if (level + 1 < m_counts.size()) {
      // The path goes on only through an object.
      if (token.kind != Kind::openObject) {
        return false;
      }
      m_open.push_back(token.start);
      return true;
    }
    m_valueStart = token.start;
    if (token.kind != Kind::openObject && token.kind != Kind::openArray) {
      m_valueEnd = token.end;
    }
    return true;
  }

  std::string_view m_text;
  const MemberEdit& m_edit;
  std::vector<std::size_t> m_open; ///< where each object on the path found so far opens
  std::vector<int> m_counts;       ///< per object on the path, how often its key was seen
  std::size_t m_valueOf = kNone;   ///< the level whose key was just read
  Token m_previous;
  std::size_t m_keyStart = kNone;
  std::size_t m_valueStart = kNone;
  std::size_t m_valueEnd = kNone;
  std::size_t m_commaBefore = kNone;
  std::size_t m_commaAfter = kNone;
};

/// The tokens of each text from the last one that starts in the shared leading bytes to the first
/// one that starts in the shared trailing bytes; all the others are the same in both texts.
struct Stretch {
  std::size_t resume = 0; ///< where the new text is read again
  std::vector<Token> before;
  std::vector<Token> after;
};

/// A place between two tokens of the old text in the shared trailing bytes, with the state there
/// and the token that follows.
struct Mark {
  std::size_t at = 0;
  JSONTokenizer::State state;
  std::optional<Token> token;
};

/// The old reading may reach the shared trailing bytes expecting more than the new one does (after
/// an object's last member rather than inside an empty one); the closing token both read next
/// brings them into step. A few such tokens are followed.
constexpr std::size_t kRejoinTries = 3;

/// Both texts are read, the old one whole and the new one only where it differs; nothing when
/// either is not strict JSON or they do not fall into step again after the change.
std::optional<Stretch> changedStretch(std::string_view before, std::string_view after, PathTracker& path) {
  const std::size_t prefix = commonPrefix(before, after);
  const std::size_t suffix = commonSuffix(before, after, std::min(before.size(), after.size()) - prefix);
  const std::size_t suffixStart = before.size() - suffix;

  Stretch stretch;
  JSONTokenizer old(before);
  std::optional<Token> last;
  bool started = false;
  std::size_t& resume = stretch.resume;
  JSONTokenizer::State resumeState;
  std::vector<Mark> rejoins;
  while (true) {
    const std::size_t at = old.skipSpace();
    if (!started && at >= prefix) {
      // The last token that starts in the shared bytes reads the same in both texts up to where
      // it starts, and is read again from there in the new one.
      started = true;
      if (last) {
        resume = last->start;
        resumeState = old.stateBeforeLast();
        stretch.before.push_back(*last);
      }
    }
    if (started && at >= suffixStart && rejoins.size() < kRejoinTries) {
      rejoins.push_back({at, old.state(), std::nullopt});
    }
    const std::optional<Token> token = old.next();
    if (!token) {
      break;
    }
    if (!path.see(*token)) {
      return std::nullopt;
    }
    if (started && rejoins.empty()) {
      stretch.before.push_back(*token);
    } else if (!rejoins.empty() && !rejoins.back().token) {
      rejoins.back().token = token;
    }
    last = token;
  }
  if (!old.finished() || rejoins.empty() || !Unicode::isValidUTF8(before)) {
    return std::nullopt;
  }

  // From where the old reading rejoins the shared trailing bytes, the new text holds the same
  // bytes; reached in the same state, the rest reads the same.
  const std::size_t shift = after.size() - before.size(); // wraps for a shorter text, and back again
  const std::size_t newRejoin = rejoins.front().at + shift;
  if (!Unicode::isValidUTF8(after.substr(resume, newRejoin - resume))) {
    return std::nullopt;
  }
  JSONTokenizer now(after, resume, resumeState);
  while (now.skipSpace() < newRejoin) {
    const std::optional<Token> token = now.next();
    if (!token) {
      return std::nullopt;
    }
    stretch.after.push_back(*token);
  }
  for (const Mark& mark : rejoins) {
    if (now.skipSpace() != mark.at + shift || !now.ok()) {
      return std::nullopt;
    }
    if (now.state().sameShape(mark.state)) {
      return stretch;
    }
    const std::optional<Token> token = now.next();
    if (!token || !mark.token || token->kind != mark.token->kind) {
      return std::nullopt;
    }
    stretch.before.push_back(*mark.token);
    stretch.after.push_back(*token);
  }
  return std::nullopt;
}

/// The value between two tokens of the new text (both included) parses to the intended one.
bool valueIs(std::string_view text, const Token& first, const Token& last, const nlohmann::json& value) {
  const std::optional<nlohmann::json> parsed = Json::parse(text.substr(first.start, last.end - first.start));
  return parsed && *parsed == value;
}

/// The tokens only the old text has and those only the new one has, between the run both
/// begin with and the run both end with.
struct Difference {
  std::size_t from = 0;   ///< first differing token in either
  std::size_t oldEnd = 0; ///< past the last differing token of the old text
  std::size_t newEnd = 0; ///< past the last differing token of the new text
};

Difference difference(const Stretch& stretch, std::string_view before, std::string_view after) {
  const auto same = [&](const Token& a, const Token& b) {
    return a.kind == b.kind && raw(before, a) == raw(after, b);
  };
  const std::vector<Token>& old = stretch.before;
  const std::vector<Token>& now = stretch.after;
  std::size_t from = 0;
  while (from < old.size() && from < now.size() && same(old[from], now[from])) {
    ++from;
  }
  std::size_t back = 0;
  while (back < old.size() - from && back < now.size() - from &&
         same(old[old.size() - 1 - back], now[now.size() - 1 - back])) {
    ++back;
  }
  return {from, old.size() - back, now.size() - back};
}

bool removed(const Stretch& stretch, const Difference& d, const PathTracker& path) {
  if (d.newEnd != d.from || d.oldEnd == d.from) {
    return false;
  }
  const Token& first = stretch.before[d.from];
  const Token& last = stretch.before[d.oldEnd - 1];
  // The member goes with one comma next to it, or alone.
  const bool member = first.start == path.keyStart() || first.start == path.commaBefore();
  return (member && last.end == path.valueEnd()) ||
         (first.start == path.keyStart() && last.start == path.commaAfter());
}

bool added(const Stretch& stretch,
           const Difference& d,
           const PathTracker& path,
           std::size_t resume,
           std::string_view after,
           const MemberEdit& edit) {
  if (d.oldEnd != d.from) {
    return false;
  }
  std::size_t from = d.from;
  std::size_t to = d.newEnd;
  const std::vector<Token>& now = stretch.after;
  const bool leading = from < to && now[from].kind == Kind::comma;
  from += leading ? 1 : 0;
  const bool trailing = to > from && now[to - 1].kind == Kind::comma;
  to -= trailing ? 1 : 0;
  if ((leading && trailing) || to - from < 3) {
    return false;
  }
  // The key stands in the edited object itself: one that opened before the new text was read
  // again, which no object opened in the new stretch can be.
  const Token& key = now[from];
  return path.objectOpen() <= resume && key.kind == Kind::key && key.container == path.objectOpen() &&
         keyText(after, key) == edit.key && now[from + 1].kind == Kind::colon &&
         valueIs(after, now[from + 2], now[to - 1], edit.value);
}

bool replaced(const Stretch& stretch,
              const Difference& d,
              const PathTracker& path,
              std::string_view after,
              const MemberEdit& edit) {
  const std::vector<Token>& old = stretch.before;
  const std::vector<Token>& now = stretch.after;
  // Widen the difference to the whole old value: the tokens added on each side are in both texts.
  std::size_t from = d.from;
  while (from > 0 && old[from - 1].start >= path.valueStart()) {
    --from;
  }
  std::size_t more = 0;
  while (d.oldEnd + more < old.size() && old[d.oldEnd + more].end <= path.valueEnd()) {
    ++more;
  }
  const std::size_t oldEnd = d.oldEnd + more;
  const std::size_t newEnd = d.newEnd + more;
  return from < oldEnd && from < newEnd && old[from].start == path.valueStart() &&
         old[oldEnd - 1].end == path.valueEnd() && valueIs(after, now[from], now[newEnd - 1], edit.value);
}

} // namespace

bool vouches(std::string_view before, std::string_view after, const MemberEdit& edit) {
  if (before.empty() || after.empty() || before == after || !writtenAsIs(edit.key) ||
      !std::all_of(edit.objectPath.begin(), edit.objectPath.end(), writtenAsIs)) {
    return false;
  }
  PathTracker path(before, edit);
  const std::optional<Stretch> stretch = changedStretch(before, after, path);
  if (!stretch || !path.complete()) {
    return false;
  }
  const Difference d = difference(*stretch, before, after);
  const std::size_t resume = stretch->resume;
  switch (edit.change) {
  case Change::remove:
    return removed(*stretch, d, path);
  case Change::add:
    return added(*stretch, d, path, resume, after, edit);
  case Change::replace:
    return replaced(*stretch, d, path, after, edit);
  case Change::set:
    return path.present() ? replaced(*stretch, d, path, after, edit)
                          : added(*stretch, d, path, resume, after, edit);
  }
  return false;
}

} // namespace torvik::JSONEditCheck

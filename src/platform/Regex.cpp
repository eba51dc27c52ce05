/*
 * Compiles ICU patterns and matches them against UTF-8 text. Both ways of making a Regex go
 * through one compile helper and differ in how they take a failure: one aborts, the other returns
 * nothing. Every matching call then builds a short-lived Scan over the shared pattern, so the
 * matcher's changing state stays inside that call. The offsets a Scan gives can slice the same
 * text directly, which is how replaceAll uses the results of findAll.
 */
#include "platform/Regex.h"

#include <cstdio>
#include <cstdlib>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace torvik {

// Defined here to keep ICU types out of the header. Copies of a Regex share one instance through a
// pointer to const.
struct Regex::Compiled {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

uint32_t flagsFor(const Regex::Options& options) {
  uint32_t flags = 0;
  if (options.caseInsensitive) {
    flags |= UREGEX_CASE_INSENSITIVE;
  }
  if (options.multiline) {
    flags |= UREGEX_MULTILINE;
  }
  if (options.dotMatchesAll) {
    flags |= UREGEX_DOTALL;
  }
  return flags;
}

// Null stands for a failure at either step, opening the text or compiling the pattern; the
// position in parseError is not passed on.
std::unique_ptr<icu::RegexPattern> compile(std::string_view pattern, const Regex::Options& options) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  UText* utext = utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &status);
  if (U_FAILURE(status)) {
    utext_close(utext);
    return nullptr;
  }
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(utext, flagsFor(options), parseError, status));
  // Closed before the status is looked at, so a pattern that fails to compile does not leak it.
  utext_close(utext);
  if (U_FAILURE(status)) {
    return nullptr;
  }
  return compiled;
}

// One matcher over one UTF-8 text. With a UTF-8 UText, ICU's native indexes are byte offsets.
class Scan {
public:
  // A failure leaves the matcher null instead of throwing, so callers check matcher() before they
  // use it. The text is read in place and must outlive the Scan.
  Scan(const icu::RegexPattern& pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    m_text = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) {
      m_matcher.reset(pattern.matcher(status));
      if (U_SUCCESS(status)) {
        m_matcher->reset(m_text);
      } else {
        m_matcher.reset();
      }
    }
  }
  ~Scan() { utext_close(m_text); }
  Scan(const Scan&) = delete;
  Scan& operator=(const Scan&) = delete;

  icu::RegexMatcher* matcher() { return m_matcher.get(); }

  // Call only after a successful match: without one ICU gives -1, which the casts would turn into
  // a huge offset.
  Regex::Match current() {
    UErrorCode status = U_ZERO_ERROR;
    Regex::Match match;
    match.whole = {static_cast<std::size_t>(m_matcher->start64(status)),
                   static_cast<std::size_t>(m_matcher->end64(status))};
    const int32_t groups = m_matcher->groupCount();
    match.groups.reserve(static_cast<std::size_t>(groups));
    for (int32_t g = 1; g <= groups; ++g) {
      // ICU calls return early when handed a failed status, so a leftover failure would make every
      // later group absent too.
      status = U_ZERO_ERROR;
      const int64_t begin = m_matcher->start64(g, status);
      const int64_t end = m_matcher->end64(g, status);
      // ICU reports -1 for a group that took no part. It still gets an entry, so that group g
      // stays at index g - 1: `(a)|(b)` on "b" gives an absent first group and 0 to 1 for the
      // second.
      if (U_FAILURE(status) || begin < 0) {
        match.groups.emplace_back(std::nullopt);
      } else {
        match.groups.emplace_back(
            Regex::Range{static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
      }
    }
    return match;
  }

private:
  UText* m_text = nullptr;
  std::unique_ptr<icu::RegexMatcher> m_matcher;
};

} // namespace

Regex::Regex(std::shared_ptr<const Compiled> compiled) : m_compiled(std::move(compiled)) {}

Regex::Regex(std::string_view pattern, Options options) {
  auto compiled = compile(pattern, options);
  if (!compiled) {
    // The precision is needed because a string_view need not end in a null byte.
    std::fprintf(stderr, "invalid built-in regular expression: %.*s\n", static_cast<int>(pattern.size()),
                 pattern.data());
    std::abort();
  }
  m_compiled = std::make_shared<const Compiled>(Compiled{std::move(compiled)});
}

std::optional<Regex> Regex::tryCompile(std::string_view pattern, Options options) {
  auto compiled = compile(pattern, options);
  if (!compiled) {
    return std::nullopt;
  }
  return Regex(std::make_shared<const Compiled>(Compiled{std::move(compiled)}));
}

bool Regex::search(std::string_view text) const {
  Scan scan(*m_compiled->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  // The status is read after find() has set it, so the order of the conditions matters. An ICU
  // error counts as no match.
  return scan.matcher() != nullptr && scan.matcher()->find(0, status) && U_SUCCESS(status);
}

// Stricter than ending a pattern in `$`, which also matches before a final line break: here the
// pattern has to consume that break as well.
bool Regex::fullMatch(std::string_view text) const {
  Scan scan(*m_compiled->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  return scan.matcher() != nullptr && scan.matcher()->matches(status) && U_SUCCESS(status);
}

std::optional<Regex::Match> Regex::find(std::string_view text, std::size_t from) const {
  // A start equal to the size is allowed, so a pattern that can be empty, such as `$`, still
  // matches at the end.
  if (from > text.size()) {
    return std::nullopt;
  }
  Scan scan(*m_compiled->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  if (scan.matcher() == nullptr || !scan.matcher()->find(static_cast<int64_t>(from), status) ||
      U_FAILURE(status)) {
    return std::nullopt;
  }
  return scan.current();
}

std::optional<Regex::Match> Regex::matchAt(std::string_view text, std::size_t at) const {
  if (at > text.size()) {
    return std::nullopt;
  }
  Scan scan(*m_compiled->pattern, text);
  UErrorCode status = U_ZERO_ERROR;
  // lookingAt resets the region to the whole text, so \b and look-behind see what precedes `at`.
  if (scan.matcher() == nullptr || !scan.matcher()->lookingAt(static_cast<int64_t>(at), status) ||
      U_FAILURE(status)) {
    return std::nullopt;
  }
  return scan.current();
}

std::vector<Regex::Match> Regex::findAll(std::string_view text) const {
  std::vector<Match> matches;
  Scan scan(*m_compiled->pattern, text);
  // An empty list also stands for a failed set-up, in which case replaceAll returns the text
  // unchanged.
  if (scan.matcher() == nullptr) {
    return matches;
  }
  // find() without a start index continues after the previous match and steps over empty ones.
  while (scan.matcher()->find()) {
    matches.push_back(scan.current());
  }
  return matches;
}

// Copies the gap before each match, then the replacement, which is neither expanded nor searched
// again. With `\d+` replaced by "#", "a12b3" has matches at 1 to 3 and 4 to 5 and becomes "a#b#".
// The gap's length relies on the matches being in order and not overlapping; otherwise the
// subtraction would wrap.
std::string Regex::replaceAll(std::string_view text,
                              const std::function<std::string(const Match&)>& replace) const {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& match : findAll(text)) {
    out.append(text.substr(copied, match.whole.begin - copied));
    out += replace(match);
    copied = match.whole.end;
  }
  out.append(text.substr(copied));
  return out;
}

} // namespace torvik

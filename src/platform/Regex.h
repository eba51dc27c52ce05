#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// How a pattern is compiled.
struct RegexOptions {
  bool caseInsensitive = false;
  bool multiline = false;     ///< ^ and $ match at line breaks
  bool dotMatchesAll = false; ///< . matches line breaks
};

/// A regular expression in ICU syntax over UTF-8 text, compiled once and safe to use from
/// several threads at the same time (each use makes its own matcher). Offsets are byte offsets
/// into the UTF-8 text.
class Regex {
public:
  using Options = RegexOptions;

  struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
  };

  struct Match {
    Range whole;
    /// Capture groups 1…n; a group that did not take part is absent.
    std::vector<std::optional<Range>> groups;
  };

  /// Compiles a pattern that is part of the program; an invalid one is a programming error and
  /// aborts with a message.
  explicit Regex(std::string_view pattern, Options options);
  explicit Regex(std::string_view pattern) : Regex(pattern, Options{}) {}

  /// Compiles a pattern that comes from outside; gives nothing when it is invalid.
  static std::optional<Regex> tryCompile(std::string_view pattern, Options options = {});

  /// True when the pattern matches somewhere in the text.
  bool search(std::string_view text) const;
  /// True when the pattern matches the whole text.
  bool fullMatch(std::string_view text) const;
  /// The first match at or after `from`.
  std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
  /// The match that begins exactly at `at`, if any; the text before `at` stays visible to
  /// look-behind and word boundaries.
  std::optional<Match> matchAt(std::string_view text, std::size_t at) const;
  /// All non-overlapping matches, left to right.
  std::vector<Match> findAll(std::string_view text) const;
  /// Rebuilds the text with every non-overlapping match replaced by what `replace` returns.
  std::string replaceAll(std::string_view text,
                         const std::function<std::string(const Match&)>& replace) const;

private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled);
  std::shared_ptr<const Compiled> m_compiled;
};

} // namespace torvik

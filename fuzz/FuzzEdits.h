#pragma once

// Checks shared by the editor fuzz targets: an edit may change only the stretch it means to.

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik::fuzz {

/// Stops the run: the fuzzer reports the input as a finding.
[[noreturn]] inline void fail() {
  std::abort();
}

/// The common prefix and suffix of two sequences (never overlapping in either).
template <class Sequence>
std::pair<std::size_t, std::size_t> commonEnds(const Sequence& a, const Sequence& b) {
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
    ++prefix;
  }
  std::size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  return {prefix, suffix};
}

/// Fails unless every element of `before` outside [from, to) is unchanged in `after`.
template <class Sequence>
void expectChangedOnlyWithin(const Sequence& before,
                             const Sequence& after,
                             std::size_t from,
                             std::size_t to) {
  if (before == after) {
    return;
  }
  const auto [prefix, suffix] = commonEnds(before, after);
  if (prefix < from || before.size() - suffix > to) {
    fail();
  }
}

/// The lines of a text split at line feeds.
inline std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> found;
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    found.emplace_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  found.emplace_back(text.substr(start));
  return found;
}

/// The lines without the carriage return that may end them.
inline std::vector<std::string> bodies(std::string_view text) {
  std::vector<std::string> found = lines(text);
  for (std::string& line : found) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
  }
  return found;
}

/// Fails unless `after` is `before` with at most one line replaced, inserted or deleted, line
/// ends aside: a last line taken out takes the line break before it, carriage return and all.
inline void expectAtMostOneLineChanged(std::string_view before, std::string_view after) {
  const auto a = bodies(before);
  const auto b = bodies(after);
  const auto [prefix, suffix] = commonEnds(a, b);
  if (a.size() - prefix - suffix > 1 || b.size() - prefix - suffix > 1) {
    fail();
  }
}

/// Tool names with every kind of character a server may use in them.
inline const std::vector<std::vector<std::string>>& toolLists() {
  static const std::vector<std::vector<std::string>> kLists = {
      {},
      {"read_file"},
      {"a b", "yes", "123", "q\"uote", "back\\slash"},
      {"tab\there", "line\nfeed", "del\x7F", "ctl\x01", "caf\xC3\xA9", " padded ", "it's", "#x", "a: b",
       "[x]", "{y}"},
  };
  return kLists;
}

} // namespace torvik::fuzz

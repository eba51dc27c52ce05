#pragma once

// Checks shared by the editor fuzz targets: an edit may change only the stretch it means to.

#include "platform/Json.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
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

/// Fails unless `after` is `before` with at most one line replaced, inserted or deleted.
inline void expectAtMostOneLineChanged(std::string_view before, std::string_view after) {
  const auto a = lines(before);
  const auto b = lines(after);
  const auto [prefix, suffix] = commonEnds(a, b);
  if (a.size() - prefix - suffix > 1 || b.size() - prefix - suffix > 1) {
    fail();
  }
}

/// The JSON text as its readers see it: blanks and comments outside strings dropped, each string
/// written one way, and a comma dropped that only trails the last member or element of its
/// container.
inline std::string meaning(std::string_view text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A quote opens a string only where a key or value starts; inside a run such as `uvx"`,
    // which the span parser takes as one scalar, it is just a character.
    if (c == '"' && (kept.empty() || std::string_view("{[,:").find(kept.back()) != std::string_view::npos)) {
      const std::size_t from = i;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        i += text[i] == '\\' ? 1 : 0;
      }
      // Spelled one way: a key put back is written plainly, however its escapes spelled it.
      const std::optional<nlohmann::json> string = Json::parse(text.substr(from, i - from + 1));
      kept += string ? Json::dump(*string) : std::string(text.substr(from, i - from + 1));
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = std::min(text.find('\n', i), text.size()) - 1;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '}' || c == ']') {
      if (!kept.empty() && kept.back() == ',') {
        kept.pop_back();
      }
      kept += c;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      kept += c;
    }
  }
  return kept;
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

#pragma once

#include "masking/KnownEscapes.h"
#include "masking/ValueAutomaton.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Known values made ready for matching; not for use outside SecretMask.
namespace torvik::SecretMask::detail {

/// The usable known values (`usableLongestFirst`) and the automata that find them, and their
/// pieces beside a cut, in every reading of a text (`KnownReading`).
class KnownMatcher {
public:
  explicit KnownMatcher(const std::vector<std::string>& known);

  /// The usable values, in the form they are matched in, longest first.
  const std::vector<std::string>& usable() const { return m_usable; }
  bool empty() const { return m_usable.empty(); }
  /// The longest value's length in bytes.
  std::size_t longest() const { return m_longest; }

  /// The text with the union of every occurrence of the values masked (`maskKnownValues`).
  std::string masked(std::string_view text) const;
  /// Whether the text holds a value.
  bool finds(std::string_view text) const;
  /// Whether the text holds a value just as it is matched, read as written.
  bool holdsAsWritten(std::string_view text) const;
  /// Whether an occurrence of a value in the text overlaps its stretch [begin, end).
  bool findsOverlapping(std::string_view text, std::size_t begin, std::size_t end) const;

private:
  struct Stretch {
    std::size_t begin;
    std::size_t end;
  };
  /// The kinds of escape a text is read with (`Escapes`), each a decoding.
  struct Decodings {
    std::array<unsigned, Escapes::all + 1> kinds{};
    std::size_t count = 0;
  };
  Decodings decodingsOf(std::string_view text) const;
  std::vector<Stretch> stretches(std::string_view text) const;
  std::vector<Stretch> readingStretches(std::string_view reading) const;
  bool mayJoinAcrossLineBreaks(std::string_view text) const;
  void addPiecesBesideCuts(std::string_view reading, std::vector<Stretch>& found) const;
  std::size_t beginningBefore(std::string_view reading, std::size_t cut) const;
  std::size_t endAfter(std::string_view reading, std::size_t begin) const;

  std::vector<std::string> m_usable;
  std::vector<std::string> m_patterns;
  std::size_t m_longest = 0;
  std::bitset<256> m_bytes;            ///< the bytes the patterns hold
  std::bitset<256 * 256> m_neighbours; ///< the pairs of bytes that stand side by side in them
  unsigned m_valueEscapes = 0;         ///< the kinds of escape the patterns may hold (`escapesBegun`)

  ValueAutomaton m_forward;
  ValueAutomaton m_backward; ///< of the patterns written backwards
};

/// The matcher of a list of known values: made once for the lists a thread meets over and over.
std::shared_ptr<const KnownMatcher> matcherFor(const std::vector<std::string>& known);

} // namespace torvik::SecretMask::detail

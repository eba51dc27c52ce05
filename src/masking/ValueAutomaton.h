#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The matcher of many known values at once; not for use outside SecretMask.
namespace torvik::SecretMask::detail {

/// An automaton that reads a text byte by byte and knows, after each byte, every pattern that ends
/// there (Aho and Corasick's construction): one pass finds the occurrences of any number of
/// patterns. Built once, then only read.
class ValueAutomaton {
public:
  using State = std::uint32_t;
  static constexpr State kStart = 0;

  explicit ValueAutomaton(const std::vector<std::string>& patterns);

  State next(State state, unsigned char byte) const {
    // Most bytes of a text are read at the start, where a table answers.
    return state == kStart ? m_fromStart[byte] : nextFrom(state, byte);
  }
  /// The length of the longest pattern that ends where the state stands; 0 when none does.
  std::size_t longestEnding(State state) const { return m_nodes[state].longest; }
  /// How many bytes the state has read of the patterns it stands in: the longest end of the text
  /// read that begins a pattern.
  std::size_t depth(State state) const { return m_nodes[state].depth; }
  /// A pattern whose beginning the state has read.
  std::size_t patternOf(State state) const { return m_nodes[state].pattern; }
  /// The state of the next shorter end of the text read that begins a pattern.
  State shorter(State state) const { return m_nodes[state].fail; }

private:
  struct Node {
    std::uint32_t firstEdge = 0;
    std::uint32_t edgeCount = 0;
    State fail = kStart;
    std::uint32_t longest = 0;
    std::uint32_t depth = 0;
    std::uint32_t pattern = 0;
  };

  State child(State state, unsigned char byte) const;
  State nextFrom(State state, unsigned char byte) const;

  std::vector<Node> m_nodes;
  std::vector<unsigned char> m_edgeBytes; ///< each node's edges, sorted by byte
  std::vector<State> m_edgeTargets;
  std::array<State, 256> m_fromStart{};
};

} // namespace torvik::SecretMask::detail

/*
 * Builds the automaton in three passes: a trie of the patterns, then each node's fall-back, then
 * the edges packed into flat arrays. The fall-backs read the trie's own edge lists, while child
 * and nextFrom read only the packed form. State 0 is the start and doubles as "no edge", since no
 * edge ever leads back to it.
 */
#include "masking/ValueAutomaton.h"

#include <algorithm>
#include <utility>

namespace torvik::SecretMask::detail {

namespace {

using Edges = std::vector<std::pair<unsigned char, std::uint32_t>>;

std::uint32_t findEdge(const Edges& edges, unsigned char byte) {
  for (const auto& [edgeByte, target] : edges) {
    if (edgeByte == byte) {
      return target;
    }
  }
  return 0;
}

} // namespace

ValueAutomaton::ValueAutomaton(const std::vector<std::string>& patterns) {
  // The trie of the patterns, its edges kept unsorted while it grows.
  std::vector<Edges> edges(1);
  m_nodes.emplace_back();
  for (std::size_t index = 0; index < patterns.size(); ++index) {
    const std::string& pattern = patterns[index];
    // An empty pattern adds no node, yet its index still counts, so patternOf gives places in the
    // caller's vector.
    if (pattern.empty()) {
      continue;
    }
    State state = kStart;
    for (const char c : pattern) {
      const auto byte = static_cast<unsigned char>(c);
      State target = findEdge(edges[state], byte);
      if (target == 0) {
        target = static_cast<State>(m_nodes.size());
        Node node;
        node.depth = m_nodes[state].depth + 1;
        // The pattern that first makes a node names it: with "abc" and "abd", the nodes for "a"
        // and "ab" stay with the first.
        node.pattern = static_cast<std::uint32_t>(index);
        m_nodes.push_back(node);
        edges.emplace_back();
        edges[state].emplace_back(byte, target);
      }
      state = target;
    }
    m_nodes[state].longest = std::max<std::uint32_t>(m_nodes[state].longest, m_nodes[state].depth);
  }

  // Each node's fall-back, breadth first: the longest proper end of what it reads that the trie
  // holds; and the longest pattern ending there.
  std::vector<State> queue;
  queue.reserve(m_nodes.size());
  // One byte has no shorter end but the empty one, so these nodes keep the start as their
  // fall-back.
  for (const auto& [byte, target] : edges[kStart]) {
    queue.push_back(target);
  }
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const State state = queue[i];
    for (const auto& [byte, target] : edges[state]) {
      State fallBack = m_nodes[state].fail;
      State found = findEdge(edges[fallBack], byte);
      while (found == 0 && fallBack != kStart) {
        fallBack = m_nodes[fallBack].fail;
        found = findEdge(edges[fallBack], byte);
      }
      m_nodes[target].fail = found;
      // The fall-back is shallower, so its own value is final by now. With "shex" and "he", the
      // node for "she" takes 2 from "he".
      m_nodes[target].longest = std::max(m_nodes[target].longest, m_nodes[found].longest);
      queue.push_back(target);
    }
  }

  // Flat, sorted edges; a table for the start, where most bytes of a text are read.
  m_edgeBytes.reserve(m_nodes.size());
  m_edgeTargets.reserve(m_nodes.size());
  for (std::size_t state = 0; state < m_nodes.size(); ++state) {
    // child's binary search needs this order.
    std::sort(edges[state].begin(), edges[state].end());
    m_nodes[state].firstEdge = static_cast<std::uint32_t>(m_edgeBytes.size());
    m_nodes[state].edgeCount = static_cast<std::uint32_t>(edges[state].size());
    for (const auto& [byte, target] : edges[state]) {
      m_edgeBytes.push_back(byte);
      m_edgeTargets.push_back(target);
    }
  }
  for (const auto& [byte, target] : edges[kStart]) {
    m_fromStart[byte] = target;
  }
}

ValueAutomaton::State ValueAutomaton::child(State state, unsigned char byte) const {
  const Node& node = m_nodes[state];
  const auto begin = m_edgeBytes.begin() + node.firstEdge;
  const auto end = begin + node.edgeCount;
  // lower_bound may stop at a greater byte, hence the comparison below.
  const auto found = node.edgeCount <= 8 ? std::find(begin, end, byte) : std::lower_bound(begin, end, byte);
  if (found == end || *found != byte) {
    return kStart;
  }
  return m_edgeTargets[static_cast<std::size_t>(found - m_edgeBytes.begin())];
}

ValueAutomaton::State ValueAutomaton::nextFrom(State state, unsigned char byte) const {
  // Each fall-back is shallower, so the walk ends at the start.
  while (state != kStart) {
    if (const State target = child(state, byte); target != kStart) {
      return target;
    }
    state = m_nodes[state].fail;
  }
  return m_fromStart[byte];
}

} // namespace torvik::SecretMask::detail

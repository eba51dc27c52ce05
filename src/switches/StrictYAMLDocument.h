#pragma once

// The document tree the strict YAML check reads with libyaml, shared by its source files only.

#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::StrictYAML::detail {

/// One node as libyaml reads it; an alias stands as a copy of the node it names.
struct Node {
  enum class Kind : std::uint8_t { scalar, sequence, mapping };
  struct Pair;
  Kind kind = Kind::scalar;
  std::string text;   ///< a scalar's value
  bool plain = false; ///< a plain scalar, whose type YAML resolves from its text
  std::string tag;    ///< an explicit tag, else empty
  std::vector<Node> items;
  std::vector<Pair> pairs; ///< a mapping's pairs in order; every key a scalar

  bool isMapping() const { return kind == Kind::mapping; }
  /// The value under the scalar key of that text; null when there is none (or no mapping).
  const Node* find(std::string_view key) const;
  Node* find(std::string_view key);
  /// Takes the pair of that key out of a mapping.
  void erase(std::string_view key);
  /// A null: an empty plain scalar, or one of YAML's words for null.
  bool isNull() const;
  /// A scalar every YAML reader takes for a string: quoted or a block, tagged as a string, or
  /// plain with a text that resolves to no null, Boolean or number.
  bool isString() const;
};

struct Node::Pair {
  Node key;
  Node value;
};

bool operator==(const Node& a, const Node& b);
bool operator==(const Node::Pair& a, const Node::Pair& b);

/// The one document of the text; refused, with where, when it does not read (libyaml refuses it,
/// or it holds more than one document, a key written twice in one mapping, a key that is no
/// scalar, or more nesting or alias copies than a config has).
Expected<Node, EditRefusal> parse(std::string_view text);

} // namespace torvik::StrictYAML::detail

#pragma once

#include "platform/TextMap.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// A small, forgiving, read-only reader for the part of YAML that agents' config files use:
/// block mappings and sequences, plain, quoted and block scalars, and flow collections.
/// It never fails: what it cannot read as structure it reads as plain text, skips, or reports as
/// no content. Every scalar comes out as text, without type resolution ("true", "1" and "~" stay
/// text; an empty value is the empty text).
namespace torvik::YAMLBlock {

/// One node of the tree. A mapping keeps its pairs in file order, duplicates included.
struct Node {
  enum class Kind : unsigned char { scalar, sequence, mapping };
  struct Pair;

  Kind kind = Kind::scalar;
  std::string text;        ///< the scalar's text (scalar only)
  std::vector<Node> items; ///< the items (sequence only)
  std::vector<Pair> pairs; ///< the pairs in file order (mapping only)

  static Node scalar(std::string text);
  static Node sequence(std::vector<Node> items);
  static Node mapping(std::vector<Pair> pairs);

  bool isScalar() const { return kind == Kind::scalar; }
  bool isSequence() const { return kind == Kind::sequence; }
  bool isMapping() const { return kind == Kind::mapping; }

  /// For a mapping, the value of the first pair with that key; nothing for other nodes or a
  /// missing key.
  const Node* operator[](std::string_view key) const;

  bool operator==(const Node& other) const;
};

/// One key and its value in a mapping.
struct Node::Pair {
  std::string key;
  Node value;

  bool operator==(const Pair& other) const = default;
};

/// The flattened value of one key: a scalar, a list of scalars or a map of scalars.
class Value {
public:
  /// Flattens a node: a sequence keeps its scalar items, a mapping its scalar-valued pairs
  /// (of duplicate keys the later wins). Never fails.
  explicit Value(const Node& node);
  explicit Value(std::string scalar) : m_value(std::move(scalar)) {}
  explicit Value(std::vector<std::string> list) : m_value(std::move(list)) {}
  explicit Value(TextMap map) : m_value(std::move(map)) {}

  /// The text when the value is a scalar; nothing otherwise.
  const std::string* scalar() const { return std::get_if<std::string>(&m_value); }
  /// The items when the value is a list; nothing otherwise.
  const std::vector<std::string>* list() const { return std::get_if<std::vector<std::string>>(&m_value); }
  /// The pairs when the value is a map; nothing otherwise.
  const TextMap* map() const { return std::get_if<TextMap>(&m_value); }

  bool operator==(const Value& other) const = default;

private:
  std::variant<std::string, std::vector<std::string>, TextMap> m_value;
};

/// One section's entries: entry name → (key → flattened value).
using Entries = std::map<std::string, std::map<std::string, Value>>;

/// The root node of a YAML text, or nothing when the text has no content line.
std::optional<Node> parse(std::string_view text);

/// The entries of one top-level section: each key of the section whose value is a mapping,
/// flattened. Empty when the section is missing or unusable; a text that does not name the
/// section at the start of a line is not parsed at all.
Entries entries(std::string_view text, std::string_view section);

/// The number of leading space characters of one line (a tab is never indentation).
std::size_t indent(std::string_view line);

/// The text between the quotes of a double-quoted scalar with its escapes resolved.
std::string unescapeDoubleQuoted(std::string_view inner);

} // namespace torvik::YAMLBlock

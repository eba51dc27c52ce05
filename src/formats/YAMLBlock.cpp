/*
 * Gives access to YAML text as a tree of nodes, and to one top-level section as a table of names
 * and their fields. `entries` makes a cheap text test, has the parser build the tree, looks the
 * section up and narrows each field from a `Node` to a `Value`. A `Value` is only one level deep,
 * so what is nested further is lost on that path but stays in the tree.
 */
#include "formats/YAMLBlock.h"

#include "formats/YAMLBlockParser.h"

namespace torvik::YAMLBlock {

Node Node::scalar(std::string text) {
  Node node;
  node.kind = Kind::scalar;
  node.text = std::move(text);
  return node;
}

Node Node::sequence(std::vector<Node> items) {
  Node node;
  node.kind = Kind::sequence;
  node.items = std::move(items);
  return node;
}

Node Node::mapping(std::vector<Pair> pairs) {
  Node node;
  node.kind = Kind::mapping;
  node.pairs = std::move(pairs);
  return node;
}

// Null for a node that is no mapping as well as for a missing key. If a key is repeated, the first
// pair wins here, while the maps built below keep the last.
const Node* Node::operator[](std::string_view key) const {
  if (kind != Kind::mapping) {
    return nullptr;
  }
  for (const Pair& pair : pairs) {
    if (pair.key == key) {
      return &pair.value;
    }
  }
  return nullptr;
}

bool Node::operator==(const Node& other) const {
  if (kind != other.kind) {
    return false;
  }
  switch (kind) {
  case Kind::scalar:
    return text == other.text;
  case Kind::sequence:
    return items == other.items;
  case Kind::mapping:
    // Pairs are compared in sequence, so two mappings with the same keys in a different order are
    // not equal.
    return pairs == other.pairs;
  }
  return false;
}

Value::Value(const Node& node) {
  switch (node.kind) {
  case Node::Kind::scalar:
    m_value = node.text;
    break;
  case Node::Kind::sequence: {
    std::vector<std::string> list;
    for (const Node& item : node.items) {
      // Nested items are dropped without a placeholder: `[a, [b], c]` becomes `a`, `c`, and later
      // items move up.
      if (item.isScalar()) {
        list.push_back(item.text);
      }
    }
    m_value = std::move(list);
    break;
  }
  case Node::Kind::mapping: {
    TextMap map;
    for (const Node::Pair& pair : node.pairs) {
      if (pair.value.isScalar()) {
        map.insert_or_assign(pair.key, pair.value.text);
      }
    }
    m_value = std::move(map);
    break;
  }
  }
}

std::optional<Node> parse(std::string_view text) {
  return detail::Parser(text).root();
}

namespace {

// The section must start a line; anything else is not worth a parse.
bool mayHoldSection(std::string_view text, std::string_view section) {
  const std::string head = std::string(section) + ":";
  // After a byte order mark the first line follows neither the start of the text nor a line feed,
  // hence its own test. A false hit costs only a parse, as the lookup in the tree decides.
  return text.starts_with(head) || text.starts_with("\xEF\xBB\xBF" + head) ||
         text.find("\n" + head) != std::string_view::npos;
}

} // namespace

Entries entries(std::string_view text, std::string_view section) {
  Entries result;
  if (!mayHoldSection(text, section)) {
    return result;
  }
  const auto root = parse(text);
  // Text that does not parse gives the same empty result as a text without the section.
  if (!root) {
    return result;
  }
  const Node* sectionNode = (*root)[section];
  if (!sectionNode || !sectionNode->isMapping()) {
    return result;
  }
  for (const Node::Pair& entry : sectionNode->pairs) {
    // A name with a scalar or list under it is skipped, whereas an empty mapping is kept with no
    // fields.
    if (!entry.value.isMapping()) {
      continue;
    }
    std::map<std::string, Value> fields;
    for (const Node::Pair& field : entry.value.pairs) {
      fields.insert_or_assign(field.key, Value(field.value));
    }
    // A repeated name replaces the earlier entry whole; their fields are not merged.
    result.insert_or_assign(entry.key, std::move(fields));
  }
  return result;
}

// Only spaces count, since YAML does not allow tabs as indentation; a tab ends the count.
std::size_t indent(std::string_view line) {
  std::size_t count = 0;
  while (count < line.size() && line[count] == ' ') {
    ++count;
  }
  return count;
}

std::string unescapeDoubleQuoted(std::string_view inner) {
  return detail::unescape(inner);
}

} // namespace torvik::YAMLBlock

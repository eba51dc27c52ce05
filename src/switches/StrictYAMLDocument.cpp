// Reads a YAML text into a tree with libyaml, refusing what the agents' readers refuse or read
// differently: a key written twice in one mapping (libyaml does not check that itself), more
// than one document.
#include "switches/StrictYAMLDocument.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <yaml.h>

namespace torvik::StrictYAML::detail {

namespace {

// Bounds no config comes near, so that a hostile text cannot exhaust the stack of the
// recursive comparison or the memory through copies of aliased nodes.
constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxNodes = 200'000;

constexpr std::string_view kStringTag = "tag:yaml.org,2002:str";

/// A container being read, with the keys its mapping holds so far.
struct Open {
  Node node;
  std::string anchor;
  std::set<std::string> keys;
  std::optional<Node> key; ///< a mapping's key read, waiting for its value
};

std::string text(const yaml_char_t* chars) {
  return chars != nullptr ? std::string(reinterpret_cast<const char*>(chars)) : std::string();
}

std::size_t count(const Node& node) {
  std::size_t total = 1;
  for (const Node& item : node.items) {
    total += count(item);
  }
  for (const Node::Pair& pair : node.pairs) {
    total += count(pair.key) + count(pair.value);
  }
  return total;
}

using RefusalKind = EditRefusal::Kind;

class Builder {
public:
  /// Takes one event; false when the text is refused (`refusal` says why).
  bool take(const yaml_event_t& event) {
    m_line = event.start_mark.line;
    switch (event.type) {
    case YAML_DOCUMENT_START_EVENT:
      return ++m_documents == 1 || refuse(RefusalKind::severalDocuments, {});
    case YAML_SCALAR_EVENT: {
      Node node;
      node.text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
      node.plain = event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
      node.tag = text(event.data.scalar.tag);
      return place(std::move(node), text(event.data.scalar.anchor));
    }
    case YAML_ALIAS_EVENT: {
      const std::string anchor = text(event.data.alias.anchor);
      const auto found = m_anchors.find(anchor);
      if (found == m_anchors.end()) {
        return refuse(RefusalKind::anchorOrAlias,
                      anchor); // an alias of a node not read to its end yet: a loop
      }
      m_nodes += count(found->second);
      return (m_nodes <= kMaxNodes || refuse(RefusalKind::anchorOrAlias, anchor)) &&
             place(Node(found->second), {});
    }
    case YAML_SEQUENCE_START_EVENT:
      return open(Node::Kind::sequence, event.data.sequence_start.tag, event.data.sequence_start.anchor);
    case YAML_MAPPING_START_EVENT:
      return open(Node::Kind::mapping, event.data.mapping_start.tag, event.data.mapping_start.anchor);
    case YAML_SEQUENCE_END_EVENT:
    case YAML_MAPPING_END_EVENT: {
      Open closed = std::move(m_open.back());
      m_open.pop_back();
      return place(std::move(closed.node), closed.anchor);
    }
    default:
      return true;
    }
  }

  Node document() && {
    // An empty stream is a document that holds nothing: a null.
    return m_root ? std::move(*m_root) : Node{};
  }

  /// Why the last event was refused.
  const EditRefusal& refusal() const { return m_refusal; }

private:
  bool refuse(RefusalKind kind, std::string_view key) {
    m_refusal = refusalAt(kind, key, m_line);
    return false;
  }

  bool open(Node::Kind kind, const yaml_char_t* tag, const yaml_char_t* anchor) {
    if (m_open.size() >= kMaxDepth) {
      return refuse(RefusalKind::layout, {});
    }
    Open container;
    container.node.kind = kind;
    container.node.tag = text(tag);
    container.anchor = text(anchor);
    m_open.push_back(std::move(container));
    return true;
  }

  bool place(Node node, const std::string& anchor) {
    if (++m_nodes > kMaxNodes) {
      return refuse(RefusalKind::layout, {});
    }
    if (!anchor.empty()) {
      m_nodes += count(node); // the copy kept for the aliases
      if (m_nodes > kMaxNodes) {
        return refuse(RefusalKind::anchorOrAlias, anchor);
      }
      m_anchors.insert_or_assign(anchor, node);
    }
    if (m_open.empty()) {
      m_root = std::move(node);
      return true;
    }
    Open& parent = m_open.back();
    if (parent.node.kind == Node::Kind::sequence) {
      parent.node.items.push_back(std::move(node));
      return true;
    }
    if (!parent.key) {
      // A key must be a scalar, and one key of a mapping is one key in whatever style it is
      // written: readers that resolve "enabled" and enabled alike must not see it twice.
      if (node.kind != Node::Kind::scalar) {
        return refuse(RefusalKind::explicitKey, {});
      }
      if (!parent.keys.insert(node.text).second) {
        return refuse(RefusalKind::duplicateKey, node.text);
      }
      parent.key = std::move(node);
      return true;
    }
    parent.node.pairs.push_back(Node::Pair{std::move(*parent.key), std::move(node)});
    parent.key.reset();
    return true;
  }

  std::vector<Open> m_open;
  std::map<std::string, Node> m_anchors;
  std::optional<Node> m_root;
  std::size_t m_documents = 0;
  std::size_t m_nodes = 0;
  std::size_t m_line = 0; ///< the line the event being taken starts on, from 0
  EditRefusal m_refusal;
};

bool isIn(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

/// A plain text YAML 1.1 or 1.2 reads as a number (or a date or time, which starts likewise).
bool looksNumeric(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    rest.remove_prefix(1);
  }
  if (rest.starts_with('.')) {
    rest.remove_prefix(1);
    if (isIn(rest, {"inf", "Inf", "INF", "nan", "NaN", "NAN"})) {
      return true;
    }
  }
  return !rest.empty() && rest.front() >= '0' && rest.front() <= '9';
}

} // namespace

const Node* Node::find(std::string_view key) const {
  if (kind != Kind::mapping) {
    return nullptr;
  }
  for (const Pair& pair : pairs) {
    if (pair.key.text == key) {
      return &pair.value;
    }
  }
  return nullptr;
}

Node* Node::find(std::string_view key) {
  return const_cast<Node*>(std::as_const(*this).find(key));
}

void Node::erase(std::string_view key) {
  std::erase_if(pairs, [&](const Pair& pair) { return pair.key.text == key; });
}

bool Node::isNull() const {
  return kind == Kind::scalar && plain && (tag.empty() || tag == "tag:yaml.org,2002:null") &&
         isIn(text, {"", "~", "null", "Null", "NULL"});
}

bool Node::isString() const {
  if (kind != Kind::scalar) {
    return false;
  }
  if (!tag.empty()) {
    return tag == kStringTag || tag == "!";
  }
  if (!plain) {
    return true;
  }
  // Every word some YAML version reads as a null or a Boolean.
  return !isNull() && !looksNumeric(text) &&
         !isIn(text, {"true", "True", "TRUE", "false", "False", "FALSE", "yes", "Yes", "YES", "no", "No",
                      "NO",   "on",   "On",   "ON",    "off",   "Off",   "OFF", "y",   "Y",   "n",  "N"});
}

bool operator==(const Node& a, const Node& b) {
  return a.kind == b.kind && a.text == b.text && a.plain == b.plain && a.tag == b.tag && a.items == b.items &&
         a.pairs == b.pairs;
}

bool operator==(const Node::Pair& a, const Node::Pair& b) {
  return a.key == b.key && a.value == b.value;
}

Expected<Node, EditRefusal> parse(std::string_view text) {
  yaml_parser_t parser;
  if (yaml_parser_initialize(&parser) == 0) {
    return Unexpected(EditRefusal{RefusalKind::notYAML, {}, 0});
  }
  const std::unique_ptr<yaml_parser_t, void (*)(yaml_parser_t*)> owner(&parser, yaml_parser_delete);
  // libyaml takes no null pointer, not even for an empty text.
  static constexpr unsigned char kEmpty[] = "";
  yaml_parser_set_input_string(
      &parser, text.empty() ? kEmpty : reinterpret_cast<const unsigned char*>(text.data()), text.size());
  Builder builder;
  while (true) {
    yaml_event_t event;
    if (yaml_parser_parse(&parser, &event) == 0) {
      return Unexpected(refusalAt(RefusalKind::notYAML, {}, parser.problem_mark.line));
    }
    const bool taken = builder.take(event);
    const bool end = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    if (!taken) {
      return Unexpected(builder.refusal());
    }
    if (end) {
      return std::move(builder).document();
    }
  }
}

} // namespace torvik::StrictYAML::detail

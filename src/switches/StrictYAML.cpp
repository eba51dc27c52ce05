/*
 * Answers questions about one entry of a YAML config by parsing the text into a node tree and
 * looking the entry up by section and name. The two comparing functions parse both texts, check
 * that the value in question reads as expected, then erase it from both trees and require the rest
 * to be equal. That order matters, since the erasing changes the trees being compared. A text that
 * does not parse yields false or nothing.
 */
#include "switches/StrictYAML.h"

#include "switches/StrictYAMLDocument.h"

#include <algorithm>

namespace torvik::StrictYAML {

namespace {

using detail::Node;

/// The entry's mapping under the top-level section; null when either is missing or no mapping.
Node* entryOf(Node& root, std::string_view section, std::string_view entry) {
  // `find` gives null on anything but a mapping, so an empty text, which parses as a null, ends
  // here too.
  Node* sectionNode = root.find(section);
  Node* entryNode = sectionNode != nullptr ? sectionNode->find(entry) : nullptr;
  return entryNode != nullptr && entryNode->isMapping() ? entryNode : nullptr;
}

// Quoted words do not count: `enabled: "false"` is a string, not a Boolean.
bool isWord(const Node* node, std::initializer_list<std::string_view> words) {
  return node != nullptr && node->kind == Node::Kind::scalar && node->plain &&
         (node->tag.empty() || node->tag == "tag:yaml.org,2002:bool") &&
         std::find(words.begin(), words.end(), node->text) != words.end();
}

/// The strings of a sequence; nothing for anything else.
std::optional<std::vector<std::string>> strings(const Node& node) {
  if (node.kind != Node::Kind::sequence) {
    return std::nullopt;
  }
  std::vector<std::string> items;
  for (const Node& item : node.items) {
    // One item that is no string, such as a plain 12, voids the whole list rather than being
    // skipped.
    if (!item.isString()) {
      return std::nullopt;
    }
    items.push_back(item.text);
  }
  return items;
}

// With tools a, b, c and kept b, x the rest is a, c: a kept name that is not among the tools has
// no effect.
std::set<std::string> allBut(const std::vector<std::string>& tools, const std::vector<std::string>& kept) {
  std::set<std::string> rest;
  for (const std::string& tool : tools) {
    if (std::find(kept.begin(), kept.end(), tool) == kept.end()) {
      rest.insert(tool);
    }
  }
  return rest;
}

// An empty set means that nothing is hidden; no value means that the list cannot be read.
std::optional<std::set<std::string>>
hiddenIn(const Node& entry, ToolList list, const std::vector<std::string>& allTools) {
  if (list == ToolList::available) {
    const Node* available = entry.find("available_tools");
    if (available == nullptr) {
      return std::set<std::string>{};
    }
    const std::optional<std::vector<std::string>> kept = strings(*available);
    if (!kept) {
      return std::nullopt;
    }
    // An empty list keeps all tools here, whereas an empty `include` below hides all of them.
    return kept->empty() ? std::set<std::string>{} : allBut(allTools, *kept);
  }
  const Node* tools = entry.find("tools");
  if (tools == nullptr || tools->isNull()) {
    return std::set<std::string>{};
  }
  if (!tools->isMapping()) {
    return std::nullopt;
  }
  // `include` is looked up first, so an `exclude` beside it is not read.
  if (const Node* include = tools->find("include")) {
    const std::optional<std::vector<std::string>> kept = strings(*include);
    return kept ? std::optional(allBut(allTools, *kept)) : std::nullopt;
  }
  if (const Node* exclude = tools->find("exclude")) {
    const std::optional<std::vector<std::string>> listed = strings(*exclude);
    // These names are not checked against `allTools`, so an unknown one is reported as hidden too.
    return listed ? std::optional(std::set<std::string>(listed->begin(), listed->end())) : std::nullopt;
  }
  return std::set<std::string>{};
}

/// The entry without its tool list; a `tools:` that holds nothing more goes with it.
void takeOutList(Node& entry, ToolList list) {
  if (list == ToolList::available) {
    entry.erase("available_tools");
    return;
  }
  Node* tools = entry.find("tools");
  if (tools == nullptr) {
    return;
  }
  // An `include` stays in the tree, so a change to it still counts as a difference.
  tools->erase("exclude");
  // This makes a missing `tools`, a bare `tools:` and one that held only `exclude` compare as
  // equal.
  if (tools->isNull() || (tools->isMapping() && tools->pairs.empty())) {
    entry.erase("tools");
  }
}

} // namespace

bool reads(std::string_view text) {
  return detail::parse(text).has_value();
}

std::optional<EditRefusal> refusal(std::string_view text) {
  Expected<Node, EditRefusal> root = detail::parse(text);
  if (root) {
    return std::nullopt;
  }
  return std::move(root).error();
}

bool switchedEntry(std::string_view before,
                   std::string_view after,
                   std::string_view section,
                   std::string_view entry,
                   bool turnOn) {
  Expected<Node, EditRefusal> old = detail::parse(before);
  Expected<Node, EditRefusal> now = detail::parse(after);
  Node* oldEntry = old ? entryOf(*old, section, entry) : nullptr;
  Node* newEntry = now ? entryOf(*now, section, entry) : nullptr;
  if (oldEntry == nullptr || newEntry == nullptr) {
    return false;
  }
  const Node* enabled = newEntry->find("enabled");
  // A missing `enabled` counts as on, never as off.
  const bool asAsked = turnOn ? enabled == nullptr || isWord(enabled, {"true", "True", "TRUE"})
                              : isWord(enabled, {"false", "False", "FALSE"});
  if (!asAsked) {
    return false;
  }
  // `enabled` points into the new entry's pairs, so it must not be used after this.
  oldEntry->erase("enabled");
  newEntry->erase("enabled");
  // Equality covers the order of keys, tags and plain or quoted style, but not comments or
  // spacing, which the tree does not hold.
  return *old == *now;
}

std::optional<std::set<std::string>> hidden(std::string_view text,
                                            ToolList list,
                                            std::string_view section,
                                            std::string_view entry,
                                            const std::vector<std::string>& allTools) {
  Expected<Node, EditRefusal> root = detail::parse(text);
  const Node* found = root ? entryOf(*root, section, entry) : nullptr;
  return found != nullptr ? hiddenIn(*found, list, allTools) : std::nullopt;
}

bool setTools(std::string_view before,
              std::string_view after,
              ToolList list,
              std::string_view section,
              std::string_view entry,
              const std::vector<std::string>& allTools,
              const std::set<std::string>& wasHidden,
              const std::set<std::string>& nowHidden) {
  Expected<Node, EditRefusal> old = detail::parse(before);
  Expected<Node, EditRefusal> now = detail::parse(after);
  Node* oldEntry = old ? entryOf(*old, section, entry) : nullptr;
  Node* newEntry = now ? entryOf(*now, section, entry) : nullptr;
  // An unreadable list equals no set, not even an empty one, so it fails here.
  if (oldEntry == nullptr || newEntry == nullptr || hiddenIn(*oldEntry, list, allTools) != wasHidden ||
      hiddenIn(*newEntry, list, allTools) != nowHidden) {
    return false;
  }
  takeOutList(*oldEntry, list);
  takeOutList(*newEntry, list);
  return *old == *now;
}

} // namespace torvik::StrictYAML

/*
 * Checks edits of TOML by meaning: the texts before and after are parsed with toml++, and the
 * parsed values are compared. The three edit checks share one pattern: they test the values that
 * were meant to change, erase those keys from both parsed tables, and require the rest to be
 * deeply equal, so a change elsewhere fails them. Comments, layout and the order of keys in a
 * table play no part. Text that does not parse gives false, nothing or a refusal, and the parse
 * error does not leave these functions.
 */
#include "switches/StrictTOML.h"

#include <cmath>
#include <toml++/toml.h>
#include <utility>

namespace torvik::StrictTOML {

namespace {

std::optional<toml::table> parsed(std::string_view text) {
  try {
    // Each call returns a table of its own, which is why the checks may erase keys from it.
    return toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

// Both nodes must already hold a T, since as<T>() is null for another type; `same` compares the
// types first.
template <class T> bool sameValue(const toml::node& a, const toml::node& b) {
  return a.as<T>()->get() == b.as<T>()->get();
}

/// Deep equality by value; two NaN floats are equal (the same text reads as the same value).
bool same(const toml::node& a, const toml::node& b) {
  // Types must match before values do, so the integer 1 and the float 1.0 are different.
  if (a.type() != b.type()) {
    return false;
  }
  switch (a.type()) {
  case toml::node_type::table: {
    const toml::table& left = *a.as_table();
    const toml::table& right = *b.as_table();
    // With equal sizes, finding each left key on the right proves the key sets are the same,
    // whatever their order.
    if (left.size() != right.size()) {
      return false;
    }
    for (const auto& [key, value] : left) {
      const toml::node* other = right.get(key.str());
      if (other == nullptr || !same(value, *other)) {
        return false;
      }
    }
    return true;
  }
  case toml::node_type::array: {
    const toml::array& left = *a.as_array();
    const toml::array& right = *b.as_array();
    if (left.size() != right.size()) {
      return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
      // Arrays, unlike tables, are compared position by position, so a reordered array is a
      // difference.
      if (!same(left[i], right[i])) {
        return false;
      }
    }
    return true;
  }
  case toml::node_type::floating_point: {
    const double left = a.as_floating_point()->get();
    const double right = b.as_floating_point()->get();
    return left == right || (std::isnan(left) && std::isnan(right));
  }
  case toml::node_type::string:
    return sameValue<std::string>(a, b);
  case toml::node_type::integer:
    return sameValue<int64_t>(a, b);
  case toml::node_type::boolean:
    return sameValue<bool>(a, b);
  case toml::node_type::date:
    return sameValue<toml::date>(a, b);
  case toml::node_type::time:
    return sameValue<toml::time>(a, b);
  case toml::node_type::date_time:
    return sameValue<toml::date_time>(a, b);
  case toml::node_type::none:
    return true;
  }
  return false;
}

/// The table at the key parts under the root; nothing when a part is missing or no table.
toml::table* tableAt(toml::table& root, const std::vector<std::string>& parts, std::size_t count) {
  // Follows the first `count` parts only; a count of 0 gives the root itself. The pointer leads
  // into `root`, so it is valid only while that table lives and the entry is not erased.
  toml::table* table = &root;
  for (std::size_t i = 0; i < count && table != nullptr; ++i) {
    toml::node* next = table->get(parts[i]);
    table = next != nullptr ? next->as_table() : nullptr;
  }
  return table;
}

std::optional<std::set<std::string>> listIn(toml::table& root, const std::vector<std::string>& path) {
  // The path must have at least one part, or the subtraction wraps around. `list` and `setList`
  // test for that, and the Codex paths have three parts.
  toml::table* table = tableAt(root, path, path.size() - 1);
  const toml::node* value = table != nullptr ? table->get(path.back()) : nullptr;
  // A missing list, or a missing table on the way, reads as an empty set; only a value of the
  // wrong type gives nothing.
  if (value == nullptr) {
    return std::set<std::string>{};
  }
  const toml::array* array = value->as_array();
  if (array == nullptr) {
    return std::nullopt;
  }
  std::set<std::string> items;
  for (const toml::node& item : *array) {
    const auto* text = item.as_string();
    if (text == nullptr) {
      return std::nullopt;
    }
    // A set drops order and repeats: ["a", "b", "a"] reads as a and b.
    items.insert(text->get());
  }
  return items;
}

/// Takes the key at the end of the path out; its table goes too when nothing else is left in it.
void takeOut(toml::table& root, const std::vector<std::string>& path) {
  toml::table* table = tableAt(root, path, path.size() - 1);
  if (table == nullptr) {
    return;
  }
  table->erase(path.back());
  // Lets an edit that creates or drops the table along with its only key compare equal. For the
  // path a, b, c, the key c leaves a.b, and if that is now empty, b leaves a. Only this one level
  // is cleared, and a one-part path leaves the root alone.
  if (table->empty() && path.size() >= 2) {
    if (toml::table* parent = tableAt(root, path, path.size() - 2)) {
      parent->erase(path[path.size() - 2]);
    }
  }
}

/// Codex's hidden tools of the table at `table` (see `codexHidden`), and whether it has an
/// allow list; nothing when a list is no array of strings.
std::optional<std::pair<std::set<std::string>, bool>> codexHiddenIn(
    toml::table& root, const std::vector<std::string>& table, const std::vector<std::string>& allTools) {
  std::vector<std::string> enabledPath = table;
  enabledPath.push_back("enabled_tools");
  std::vector<std::string> disabledPath = table;
  disabledPath.push_back("disabled_tools");
  const std::optional<std::set<std::string>> enabled = listIn(root, enabledPath);
  std::optional<std::set<std::string>> hidden = listIn(root, disabledPath);
  if (!enabled || !hidden) {
    return std::nullopt;
  }
  const toml::table* server = tableAt(root, table, table.size());
  // Tells a missing allow list from an empty one, since listIn gives an empty set for both. A
  // missing list hides nothing; an empty one hides each tool in `allTools`.
  const bool allowList = server != nullptr && server->contains("enabled_tools");
  for (const std::string& tool : allTools) {
    // Hidden is what the deny list names plus what the allow list leaves out. With tools a, b, c,
    // enabled a and b, and disabled b, the result is b and c.
    if (allowList && !enabled->contains(tool)) {
      hidden->insert(tool);
    }
  }
  return std::pair(std::move(*hidden), allowList);
}

} // namespace

bool reads(std::string_view text) {
  return parsed(text).has_value();
}

std::optional<EditRefusal> refusal(std::string_view text) {
  try {
    (void)toml::parse(text);
    return std::nullopt;
  } catch (const toml::parse_error& error) {
    const std::size_t line = error.source().begin.line;
    // The reader names a key it will not take twice in quotes: "cannot redefine existing … 'x'".
    const std::string_view description = error.description();
    const std::size_t redefine = description.find("redefine");
    // Each search runs only if the one before it succeeded, so `close` is found only when the word
    // and both quotes are. In "redefine 'x'" the quotes are at 9 and 11, and the one character
    // between them is the key.
    const std::size_t open = redefine != std::string_view::npos ? description.find('\'', redefine) : redefine;
    const std::size_t close = open != std::string_view::npos ? description.find('\'', open + 1) : open;
    if (close != std::string_view::npos) {
      return EditRefusal{EditRefusal::Kind::duplicateKey,
                         std::string(description.substr(open + 1, close - open - 1)), line};
    }
    return EditRefusal{EditRefusal::Kind::notTOML, {}, line};
  }
}

bool switchedServer(std::string_view before, std::string_view after, std::string_view server, bool turnOn) {
  std::optional<toml::table> old = parsed(before);
  std::optional<toml::table> now = parsed(after);
  const std::vector<std::string> path{"mcp_servers", std::string(server)};
  toml::table* oldServer = old ? tableAt(*old, path, 2) : nullptr;
  toml::table* newServer = now ? tableAt(*now, path, 2) : nullptr;
  // The server's table must exist on both sides, so an edit that adds or removes the whole table
  // fails.
  if (oldServer == nullptr || newServer == nullptr) {
    return false;
  }
  const toml::node* enabled = newServer->get("enabled");
  const std::optional<bool> word = enabled != nullptr && enabled->is_boolean()
                                       ? std::optional(enabled->as_boolean()->get())
                                       : std::nullopt;
  // Turning on accepts a missing "enabled" or true; turning off accepts only an explicit false. A
  // value that is no boolean leaves `word` empty and fails both ways.
  if (turnOn ? enabled != nullptr && word != true : word != false) {
    return false;
  }
  // With the flag gone from both sides, an "enabled = false" added by the edit no longer counts as
  // a difference.
  oldServer->erase("enabled");
  newServer->erase("enabled");
  return same(*old, *now);
}

std::optional<std::set<std::string>> list(std::string_view text, const std::vector<std::string>& path) {
  std::optional<toml::table> root = parsed(text);
  return root && !path.empty() ? listIn(*root, path) : std::nullopt;
}

bool setList(std::string_view before,
             std::string_view after,
             const std::vector<std::string>& path,
             const std::set<std::string>& wasListed,
             const std::set<std::string>& listed) {
  std::optional<toml::table> old = parsed(before);
  std::optional<toml::table> now = parsed(after);
  // An unreadable list gives nothing, which equals no set, so it fails here. Comparing the old
  // list too ties the check to the state the caller started from.
  if (!old || !now || path.empty() || listIn(*old, path) != wasListed || listIn(*now, path) != listed) {
    return false;
  }
  takeOut(*old, path);
  takeOut(*now, path);
  return same(*old, *now);
}

std::optional<std::set<std::string>>
codexHidden(std::string_view text, std::string_view server, const std::vector<std::string>& allTools) {
  std::optional<toml::table> root = parsed(text);
  const auto found =
      root ? codexHiddenIn(*root, {"mcp_servers", std::string(server)}, allTools) : std::nullopt;
  // The allow list flag is dropped here; only setCodexTools needs it.
  return found ? std::optional(found->first) : std::nullopt;
}

bool setCodexTools(std::string_view before,
                   std::string_view after,
                   std::string_view server,
                   const std::vector<std::string>& allTools,
                   const std::set<std::string>& wasHidden,
                   const std::set<std::string>& nowHidden) {
  std::optional<toml::table> old = parsed(before);
  std::optional<toml::table> now = parsed(after);
  const std::vector<std::string> table{"mcp_servers", std::string(server)};
  const auto was = old ? codexHiddenIn(*old, table, allTools) : std::nullopt;
  const auto is = now ? codexHiddenIn(*now, table, allTools) : std::nullopt;
  // The allow list may neither appear nor vanish, even if the hidden set comes out right: the set
  // covers only `allTools`, so it would not show the effect on other tools.
  if (!was || !is || was->first != wasHidden || is->first != nowHidden || was->second != is->second) {
    return false;
  }
  for (const char* key : {"enabled_tools", "disabled_tools"}) {
    std::vector<std::string> path = table;
    path.emplace_back(key);
    // If the first key was the last one in the server's table, the table goes with it, and the
    // second call finds no table and does nothing.
    takeOut(*old, path);
    takeOut(*now, path);
  }
  return same(*old, *now);
}

} // namespace torvik::StrictTOML

// Claude Code and OpenCode hide a tool through a permission rule that denies it.
#include "discovery/ServerSwitch.h"
#include "platform/Json.h"
#include "platform/Unicode.h"
#include "switches/CheckRefusal.h"
#include "switches/JSONSpanEditor.h"
#include "switches/JSONSpanText.h"
#include "switches/ToolSwitch.h"

#include <algorithm>

namespace torvik::ToolSwitch {

namespace {

using JSONSpanEditor::Path;
using nlohmann::json;

// Compares whole code points against ASCII ranges, so a letter such as "é" fails. `safeName`
// relies on this: whatever passes fits in one `char`, and its cast loses nothing.
bool isSafe(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
         c == U'-';
}

/// The rules of the tools, keyed back to nothing: a set of rule texts.
template <class Rule> std::set<std::string> rulesOf(const std::vector<std::string>& tools, Rule rule) {
  // Can end up smaller than `tools`, because different names may give one rule: "a.b" and "a b"
  // both become "a_b".
  std::set<std::string> rules;
  for (const std::string& tool : tools) {
    rules.insert(rule(tool));
  }
  return rules;
}

/// The rules of `hide − show` in ascending name order, without those already there, each once.
std::vector<std::string>
rulesToAdd(const Names& hide, const Names& show, const std::set<std::string>& existing, auto rule) {
  std::vector<std::string> rules;
  // `hide` is a sorted set, so walking it gives the ascending order. A name that is also in `show`
  // is skipped, which is how showing wins over hiding.
  for (const std::string& name : hide) {
    if (show.contains(name)) {
      continue;
    }
    std::string made = rule(name);
    // The second test is needed because distinct names can share a rule: hiding "a.b" and "a/b"
    // makes "a_b" twice, and only the first is kept.
    if (!existing.contains(made) && std::find(rules.begin(), rules.end(), made) == rules.end()) {
      rules.push_back(std::move(made));
    }
  }
  return rules;
}

bool isString(const JSONSpan& span) {
  return span.kind == JSONSpan::Kind::string;
}

/// An OpenCode rule object: "effect" "deny", "resource" "*" and a string "action" (first
/// occurrence of each key).
const JSONSpan* openCodeAction(const JSONSpan& element) {
  if (!element.isObject()) {
    return nullptr;
  }
  const JSONSpan::Member* effect = element.member("effect");
  const JSONSpan::Member* resource = element.member("resource");
  const JSONSpan::Member* action = element.member("action");
  if (effect == nullptr || resource == nullptr || action == nullptr || !isString(effect->value) ||
      effect->value.text != "deny" || !isString(resource->value) || resource->value.text != "*" ||
      !isString(action->value)) {
    return nullptr;
  }
  // Points into `element`, so it may be used only while the parsed tree that holds the element is
  // alive.
  return &action->value;
}

// The counterpart of `openCodeAction` for a parsed `json` value. Neither limits the number of
// fields; a caller that must tell this program's own three-field objects from others checks the
// size itself.
bool isOpenCodeRule(const json& element) {
  if (!element.is_object()) {
    return false;
  }
  const auto effect = element.find("effect");
  const auto resource = element.find("resource");
  const auto action = element.find("action");
  return effect != element.end() && *effect == "deny" && resource != element.end() && *resource == "*" &&
         action != element.end() && action->is_string();
}

Expected<JSONSpan, ToolError> objectRoot(std::string_view text) {
  std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root || !root->isObject()) {
    return Unexpected(ToolError(ToolError::cannotEdit, CheckRefusal::objectRefusal(text)));
  }
  return std::move(*root);
}

/// The indent of the line the object's first member key begins; nothing without members.
std::optional<std::string> firstMemberIndent(std::string_view text, const JSONSpan& object) {
  if (object.members.empty()) {
    return std::nullopt;
  }
  return JSONSpanEditor::lineIndent(text, object.members.front().keyStart);
}

/// Runs span editor steps one after another; any refusal is `cannotEdit`.
class Steps {
public:
  // Keeps its own copy of the text. After the first refusal `m_ok` stays false and the text stays
  // at the last good step, so callers can chain steps unchecked and learn of a failure once, from
  // `result`.
  explicit Steps(std::string_view text) : m_text(text) {}

  const std::string& text() const { return m_text; }
  bool ok() const { return m_ok; }
  // Parses afresh on each call, since a tree parsed before an edit no longer describes the text
  // after it.
  std::optional<JSONSpan> parsed() const { return JSONSpanEditor::parse(m_text); }

  void take(JSONSpanEditor::Edited edited) {
    // The argument was already computed from `text()` when this runs, so after an earlier failure
    // the new result has to be dropped here, or a later step would hide that one was skipped.
    if (!m_ok) {
      return;
    }
    if (!edited) {
      m_ok = false;
      return;
    }
    m_text = std::move(*edited);
  }
  void remove(const Path& objectPath, std::string_view key) {
    if (!m_ok) {
      return;
    }
    auto removal = JSONSpanEditor::removeMember(m_text, objectPath, key);
    if (!removal) {
      m_ok = false;
      return;
    }
    m_text = std::move(removal->text);
  }
  Edit result() const {
    if (!m_ok) {
      return Unexpected(ToolError::cannotEdit);
    }
    return m_text;
  }

private:
  std::string m_text;
  bool m_ok = true;
};

/// Removes the array's elements that `matches` picks, from the last to the first.
bool removeElements(Steps& steps, const JSONSpan* array, const Path& path, auto matches) {
  bool removed = false;
  if (array == nullptr || !array->isArray()) {
    return false;
  }
  // Going backwards keeps the indexes of the one parsed array valid: with matches at 1 and 3,
  // removing 3 leaves 1 where it was, while removing 1 first would move 3 to 2. The test comes
  // before the decrement, so the body sees size − 1 down to 0 and an empty array runs no step.
  for (std::size_t i = array->elements.size(); i-- > 0;) {
    if (matches(array->elements[i])) {
      steps.take(JSONSpanEditor::removeElement(steps.text(), path, static_cast<long>(i)));
      // Set even when the editor refused the step; `steps` remembers the refusal and its `result`
      // reports it.
      removed = true;
    }
  }
  return removed;
}

/// The kept elements and the reduced document of one side of the Claude Code comparison.
std::optional<std::pair<std::vector<std::string>, json>> claudeReduced(std::string_view text,
                                                                       const std::set<std::string>& rules) {
  // An edit must leave strict JSON; whether Claude Code reads the file at all is the read-back's
  // concern.
  std::optional<json> root = Json::parseObject(text);
  if (!root || !root->is_object()) {
    return std::nullopt;
  }
  std::vector<std::string> kept;
  const auto permissions = root->find("permissions");
  if (permissions != root->end() && permissions->is_object()) {
    const auto deny = permissions->find("deny");
    if (deny != permissions->end() && deny->is_array()) {
      for (const json& element : *deny) {
        // Elements that are not strings, and strings that are not among `rules`, are kept in their
        // order, so losing, changing or reordering one of them makes the two sides differ.
        if (!element.is_string() || !rules.contains(element.get<std::string>())) {
          kept.push_back(Json::dump(element));
        }
      }
    }
    permissions->erase("deny");
    // An edit may create `permissions` for its first rule or remove it with its last, so an object
    // left empty counts as absent. `{}` and `{"permissions": {"deny": ["mcp__s__t"]}}` both reduce
    // to `{}` with nothing kept when that rule is in `rules`.
    if (permissions->empty()) {
      root->erase("permissions");
    }
  }
  return std::pair(std::move(kept), std::move(*root));
}

std::optional<std::pair<json, json>> openCodeReduced(std::string_view text,
                                                     const std::set<std::string>& rules) {
  std::optional<json> root = ServerSwitch::jsonObject(text);
  if (!root || !root->is_object()) {
    return std::nullopt;
  }
  json kept = json::array();
  const auto permissions = root->find("permissions");
  if (permissions != root->end()) {
    if (permissions->is_array()) {
      for (const json& element : *permissions) {
        // Uses the same test as the removal in `openCode`: a rule object with a fourth field is
        // not ours and must survive the edit. `isOpenCodeRule` comes first because it proves that
        // "action" exists and is a string before it is read.
        const bool ours = isOpenCodeRule(element) && element.size() == 3 &&
                          rules.contains(element["action"].get<std::string>());
        if (!ours) {
          kept.push_back(element);
        }
      }
    }
    // The key goes whether or not elements were kept, so a document without `permissions` equals
    // one whose array held only this server's rules. The kept elements are compared separately.
    root->erase(permissions);
  }
  return std::pair(std::move(kept), std::move(*root));
}

} // namespace

std::string safeName(std::string_view name) {
  std::string safe;
  // The byte count is an upper bound, since each scalar takes at least one byte in UTF-8 and gives
  // one character here.
  safe.reserve(name.size());
  // Works on scalars, not bytes, so a character of several bytes becomes a single underscore:
  // "café" gives "caf_", not "caf__".
  for (const char32_t scalar : Unicode::codePoints(name)) {
    safe += isSafe(scalar) ? static_cast<char>(scalar) : '_';
  }
  return safe;
}

// Server "my server" and tool "read.file" give "mcp__my_server__read_file". The replaced
// characters can't be recovered from a rule, so code that looks for hidden tools builds the rules
// from the known names and compares those.
std::string claudeRule(std::string_view server, std::string_view tool) {
  return "mcp__" + safeName(server) + "__" + safeName(tool);
}

std::string openCodeRule(std::string_view server, std::string_view tool) {
  return safeName(server) + "_" + safeName(tool);
}

std::vector<std::string> namesAndRules(const std::vector<ServerConfig>& entries,
                                       const std::vector<std::string>& tools) {
  std::vector<std::string> names = tools;
  std::set<std::string> servers;
  for (const ServerConfig& entry : entries) {
    // Entries of the same name would give the same rules, so only the first counts. Three tools
    // and two distinct server names give 3 + 2 × 3 × 2 = 15 strings.
    if (!servers.insert(entry.name).second) {
      continue;
    }
    for (const std::string& tool : tools) {
      names.push_back(claudeRule(entry.name, tool));
      names.push_back(openCodeRule(entry.name, tool));
    }
  }
  return names;
}

bool isOlderOpenCode(std::string_view text, std::string_view server) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!root) {
    // Text that can't be parsed is not called older; `deniedTools` goes on to parse it and reports
    // the failure there.
    return false;
  }
  // The newer layout is looked for first and wins when the file declares the server in both
  // places.
  const JSONSpan* newer = root->value({"mcp", "servers", std::string(server)});
  if (newer != nullptr && newer->isObject()) {
    return false;
  }
  const JSONSpan* older = root->value({"mcp", std::string(server)});
  return older != nullptr && older->isObject();
}

std::string list(const std::vector<std::string>& items,
                 const std::optional<std::string>& indent,
                 std::string_view unit,
                 std::string_view newline) {
  std::string text = "[";
  // With indent and unit of two spaces each, the items stand at four spaces and the closing
  // bracket at two. The opening bracket gets no indent, because it follows the key on its line.
  if (indent) {
    text += newline;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) {
        text += ",";
        text += newline;
      }
      text += *indent + std::string(unit) + JSONSpanEditor::quoted(items[i]);
    }
    text += std::string(newline) + *indent;
  } else {
    for (std::size_t i = 0; i < items.size(); ++i) {
      text += (i > 0 ? ", " : "") + JSONSpanEditor::quoted(items[i]);
    }
  }
  return text + "]";
}

// Works in a fixed order: remove the rules of `show`, parse the result again, work out which rules
// of `hide` are still missing, then either tidy up or add them. The later steps depend on the tree
// parsed after the removal, not on `root`.
Edit claudeDeny(std::string_view text, std::string_view server, const Names& hide, const Names& show) {
  if (ServerSwitch::needsCommentsTakenOut(text)) {
    return Unexpected(ToolError::unreadSettings); // Claude Code ignores the file: a rule there hides nothing
  }
  const std::optional<json> settings = Json::parseObject(text);
  // Only noted here; the refusal waits until it is known whether the call would remove a rule or
  // hide a tool. When the strict parse fails this stays false, and `objectRoot` decides about the
  // text.
  const bool ignored = settings && ServerSwitch::ignoredField(*settings);
  const auto root = objectRoot(text);
  if (!root) {
    return Unexpected(root.error());
  }
  const Path denyPath{"permissions", "deny"};
  const auto rule = [&](std::string_view tool) { return claudeRule(server, tool); };
  const std::set<std::string> shown = rulesOf({show.begin(), show.end()}, rule);
  Steps steps(text);
  const bool removed = removeElements(steps, root->value(denyPath), denyPath, [&](const JSONSpan& element) {
    return isString(element) && shown.contains(element.text);
  });

  // Collected from the text after the removals, so that a rule just taken out does not count as
  // present.
  std::set<std::string> existing;
  const std::optional<JSONSpan> now = steps.parsed();
  if (const JSONSpan* deny = now ? now->value(denyPath) : nullptr; deny != nullptr && deny->isArray()) {
    for (const JSONSpan& element : deny->elements) {
      if (isString(element)) {
        existing.insert(element.text);
      }
    }
  }
  const std::vector<std::string> toAdd = rulesToAdd(hide, show, existing, rule);
  // Asks for the intent, not for missing rules: when every rule is already there `toAdd` is empty,
  // yet in a file that Claude Code ignores those rules hide nothing and the call must still be
  // refused. A call with nothing to hide and nothing removed passes and returns the text as it
  // was.
  const bool hiding =
      std::any_of(hide.begin(), hide.end(), [&](const std::string& name) { return !show.contains(name); });
  if (ignored && (removed || hiding)) {
    // Claude Code ignores the file for a field it does not read: no rule there counts.
    return Unexpected(ToolError::unreadField);
  }

  if (toAdd.empty()) {
    if (!removed) {
      return std::string(text);
    }
    // Reached only after a removal, so a `deny` list that was empty from the start stays. Showing
    // the last tool in `{"permissions": {"deny": ["mcp__s__t"]}}` takes out first `deny` and then
    // `permissions`.
    if (const JSONSpan* deny = now ? now->value(denyPath) : nullptr;
        deny != nullptr && deny->isArray() && deny->elements.empty()) {
      steps.remove({"permissions"}, "deny");
    }
    // Parsed again because removing `deny` may just have emptied `permissions`, which `now` would
    // still show with its member.
    const std::optional<JSONSpan> reduced = steps.parsed();
    if (const JSONSpan* permissions = reduced ? reduced->value({"permissions"}) : nullptr;
        permissions != nullptr && permissions->isObject() && permissions->members.empty()) {
      steps.remove({}, "permissions");
    }
    return steps.result();
  }

  if (!now) {
    return Unexpected(ToolError::cannotEdit);
  }
  // Indent and line break are taken from the file itself, so the inserted lines match those around
  // them.
  const std::string unit = JSONSpanEditor::indentUnit(steps.text());
  const std::string br(JSONSpanEditor::detail::lineBreak(steps.text()));
  const JSONSpan::Member* permissions = now->member("permissions");
  if (permissions != nullptr) {
    // A value of another type is refused, not replaced, as that would discard what the user wrote;
    // the same holds for `deny` below.
    if (!permissions->value.isObject()) {
      return Unexpected(ToolError::cannotEdit);
    }
    const JSONSpan::Member* deny = permissions->value.member("deny");
    if (deny != nullptr && !deny->value.isArray()) {
      return Unexpected(ToolError::cannotEdit);
    }
    if (deny != nullptr) {
      for (const std::string& added : toAdd) {
        // Each append starts from the text the previous one produced, so the rules land in the
        // order of `toAdd`.
        steps.take(JSONSpanEditor::appendElement(steps.text(), denyPath, JSONSpanEditor::quoted(added)));
      }
      return steps.result();
    }
    // Follows the first member of `permissions`; without an indent to follow, `list` writes the
    // rules on one line.
    const std::optional<std::string> indent = firstMemberIndent(steps.text(), permissions->value);
    steps.take(
        JSONSpanEditor::insertMember(steps.text(), {"permissions"}, "deny", list(toAdd, indent, unit, br)));
    return steps.result();
  }
  // Falls back to one unit when the top-level object has no member whose indent could be copied.
  // With base and unit of two spaces, "deny" stands at four, the rules at six, and the closing
  // brackets at four and two.
  const std::string base = firstMemberIndent(steps.text(), *now).value_or(unit);
  std::string value = "{" + br + base + unit + "\"deny\": [" + br;
  for (std::size_t i = 0; i < toAdd.size(); ++i) {
    value += base + unit + unit + JSONSpanEditor::quoted(toAdd[i]) + (i + 1 < toAdd.size() ? "," : "") + br;
  }
  value += base + unit + "]" + br + base + "}";
  steps.take(JSONSpanEditor::insertMember(steps.text(), {}, "permissions", value));
  return steps.result();
}

// Follows the same order as `claudeDeny`: remove, parse again, collect what is present, then tidy
// up or add. The rules are objects directly in the top-level array, so there is one level less to
// create or clean up.
Edit openCode(std::string_view text, std::string_view server, const Names& hide, const Names& show) {
  const auto root = objectRoot(text);
  if (!root) {
    return Unexpected(root.error());
  }
  const Path permissionsPath{"permissions"};
  const auto rule = [&](std::string_view tool) { return openCodeRule(server, tool); };
  const std::set<std::string> shown = rulesOf({show.begin(), show.end()}, rule);
  Steps steps(text);
  const bool removed =
      removeElements(steps, root->value(permissionsPath), permissionsPath, [&](const JSONSpan& element) {
        const JSONSpan* action = openCodeAction(element);
        // Exactly three fields means the shape that `element` below writes; an object with more
        // fields holds something this code did not put there and is left alone.
        return action != nullptr && element.members.size() == 3 && shown.contains(action->text);
      });

  std::set<std::string> existing;
  const std::optional<JSONSpan> now = steps.parsed();
  if (const JSONSpan* rules = now ? now->value(permissionsPath) : nullptr;
      rules != nullptr && rules->isArray()) {
    for (const JSONSpan& element : rules->elements) {
      // The field count is not checked here: a rule with further fields already denies the tool,
      // so no second one is added.
      if (const JSONSpan* action = openCodeAction(element)) {
        existing.insert(action->text);
      }
    }
  }
  const std::vector<std::string> toAdd = rulesToAdd(hide, show, existing, rule);
  // Must keep producing exactly these three fields, because the removal above and
  // `openCodeReduced` recognise the rules by them.
  const auto element = [](const std::string& action) {
    return "{ \"action\": " + JSONSpanEditor::quoted(action) +
           ", \"resource\": \"*\", \"effect\": \"deny\" }";
  };

  if (toAdd.empty()) {
    if (!removed) {
      return std::string(text);
    }
    // Only an array that this call emptied is removed; one that was empty before returned with the
    // unchanged text above.
    if (const JSONSpan* rules = now ? now->value(permissionsPath) : nullptr;
        rules != nullptr && rules->isArray() && rules->elements.empty()) {
      steps.remove({}, "permissions");
    }
    return steps.result();
  }

  if (!now) {
    return Unexpected(ToolError::cannotEdit);
  }
  const JSONSpan::Member* permissions = now->member("permissions");
  if (permissions != nullptr) {
    if (!permissions->value.isArray()) {
      return Unexpected(ToolError::cannotEdit);
    }
    for (const std::string& added : toAdd) {
      steps.take(JSONSpanEditor::appendElement(steps.text(), permissionsPath, element(added)));
    }
    return steps.result();
  }
  const std::string unit = JSONSpanEditor::indentUnit(steps.text());
  const std::string br(JSONSpanEditor::detail::lineBreak(steps.text()));
  const std::string base = firstMemberIndent(steps.text(), *now).value_or(unit);
  // With base and unit of two spaces, the rule objects stand at four, one per line, and the
  // closing bracket at two.
  std::string value = "[" + br;
  for (std::size_t i = 0; i < toAdd.size(); ++i) {
    value += base + unit + element(toAdd[i]) + (i + 1 < toAdd.size() ? "," : "") + br;
  }
  value += base + "]";
  steps.take(JSONSpanEditor::insertMember(steps.text(), {}, "permissions", value));
  return steps.result();
}

std::optional<Names> deniedTools(std::string_view text,
                                 ToolMechanism mechanism,
                                 std::string_view server,
                                 const std::vector<std::string>& allTools) {
  if (mechanism == ToolMechanism::openCode && isOlderOpenCode(text, server)) {
    return std::nullopt;
  }
  std::optional<json> root;
  if (mechanism == ToolMechanism::claudeDeny) {
    // Claude Code reads a blank settings file as none, and ignores one with comments or trailing
    // commas or with a field it does not read: no rule there hides anything.
    root = ServerSwitch::claudeSettings(text);
    // Separates "hides nothing" from "can't tell". Blank text, text with comments, and valid JSON
    // that `claudeSettings` turned down give an empty set; anything else, such as a cut-off file,
    // falls through to the check below and gives nothing.
    if (!root && (ServerSwitch::isBlank(text) || ServerSwitch::needsCommentsTakenOut(text) ||
                  Json::parseObject(text))) {
      return Names{};
    }
  } else {
    root = ServerSwitch::jsonObject(text);
  }
  if (!root || !root->is_object()) {
    return std::nullopt;
  }
  std::set<std::string> present;
  if (mechanism == ToolMechanism::claudeDeny) {
    const auto permissions = root->find("permissions");
    if (permissions != root->end() && permissions->is_object()) {
      const auto deny = permissions->find("deny");
      if (deny != permissions->end() && deny->is_array()) {
        for (const json& element : *deny) {
          if (element.is_string()) {
            // Gathers rules of other servers too, which does no harm, as only exact texts are
            // looked up below; a pattern is not expanded.
            present.insert(element.get<std::string>());
          }
        }
      }
    }
  } else {
    const auto permissions = root->find("permissions");
    if (permissions != root->end() && permissions->is_array()) {
      for (const json& element : *permissions) {
        if (isOpenCodeRule(element)) {
          present.insert(element["action"].get<std::string>());
        }
      }
    }
  }
  Names hiddenNow;
  // Goes from tool to rule, as a rule can't be turned back into a name. Tools that share a rule
  // are all reported, and a rule for a tool outside `allTools` is not.
  for (const std::string& tool : allTools) {
    const std::string made =
        mechanism == ToolMechanism::claudeDeny ? claudeRule(server, tool) : openCodeRule(server, tool);
    if (present.contains(made)) {
      hiddenNow.insert(tool);
    }
  }
  return hiddenNow;
}

bool equalApartFromRules(std::string_view before,
                         std::string_view after,
                         ToolMechanism mechanism,
                         std::string_view server,
                         const std::vector<std::string>& allTools) {
  if (mechanism == ToolMechanism::claudeDeny) {
    // Only rules of tools in `allTools` are taken out, so a rule of this server for another tool
    // counts as foreign content and must be the same on both sides.
    const std::set<std::string> rules =
        rulesOf(allTools, [&](std::string_view tool) { return claudeRule(server, tool); });
    const auto old = claudeReduced(before, rules);
    const auto now = claudeReduced(after, rules);
    // A side that can't be parsed makes the result false, even when both fail. Parsed values are
    // compared, so differences in spacing do not count.
    return old && now && *old == *now;
  }
  const std::set<std::string> rules =
      rulesOf(allTools, [&](std::string_view tool) { return openCodeRule(server, tool); });
  const auto old = openCodeReduced(before, rules);
  const auto now = openCodeReduced(after, rules);
  return old && now && *old == *now;
}

} // namespace torvik::ToolSwitch

// The quick check of a one-member edit: it vouches for the edits the switches make, refuses every
// broken one, and declines (leaving the full check to decide) what it cannot show from the
// changed stretch.
#include "switches/JSONEditCheck.h"

#include "discovery/SwitchMechanism.h"
#include "platform/Json.h"
#include "switches/JSONSpanEditor.h"
#include "switches/JSONTokenizer.h"
#include "switches/ServerSwitchCheck.h"
#include "switches/ServerSwitchEdits.h"

#include <gtest/gtest.h>

namespace torvik::json_edit_check_test {
namespace {

using JSONEditCheck::MemberEdit;
using nlohmann::json;
using Change = MemberEdit::Change;

// The value stays null because a removal has none to compare.
MemberEdit removing(std::string key = "github") {
  return {{"mcpServers"}, std::move(key), Change::remove, {}};
}
MemberEdit adding(json value) {
  return {{"mcpServers"}, "github", Change::add, std::move(value)};
}
// The path goes down to the server, so the edited member is the flag and not the entry. The
// default `set` accepts a flag that is new as well as one that is rewritten; pass `replace` to
// demand that it was there before.
MemberEdit disabling(bool disabled, Change change = Change::set) {
  return {{"mcpServers", "github"}, "disabled", change, json(disabled)};
}

/// The truth by whole documents: both texts strict JSON, and the new one means the old one with
/// the edit made.
bool meansTheEdit(std::string_view before, std::string_view after, const MemberEdit& edit) {
  // The parsed old text becomes the expectation: the edit is made on it in place and the result is
  // compared with the parsed new text. This shares no code with the span editor, so it can judge
  // the editor's output too.
  std::optional<json> expected = Json::parseObject(before);
  const std::optional<json> now = Json::parseObject(after);
  if (!expected || !now) {
    return false;
  }
  json* object = &*expected;
  for (const std::string& key : edit.objectPath) {
    // The lookup comes first because `operator[]` on a mutable object would add a missing key as
    // null and so change the expectation.
    if (!object->contains(key) || !(*object)[key].is_object()) {
      return false;
    }
    object = &(*object)[key];
  }
  const bool there = object->contains(edit.key);
  // Remove and replace need the key to be there, add needs it to be absent, and set takes either.
  // Adding `github` where it already exists gives false != true and is rejected, even if the
  // resulting documents would be equal.
  if ((edit.change == Change::remove || edit.change == Change::replace) != there &&
      edit.change != Change::set) {
    return false;
  }
  if (edit.change == Change::remove) {
    object->erase(edit.key);
  } else {
    (*object)[edit.key] = edit.value;
  }
  // Whole documents are compared, so a change in a distant member counts as well. Whitespace and
  // the order of members do not, since nlohmann::json keeps object keys sorted.
  return *expected == *now;
}

/// The switch mechanism whose check holds an edit to `edit`.
bool verified(std::string_view before, std::string_view after, const MemberEdit& edit) {
  // A removal is checked as parking the server (on = false), and an add as bringing it back with
  // its entry's text. For a flag the sense is inverted: `disabled` true means on = false, and the
  // server's name is the last step of the path.
  switch (edit.change) {
  case Change::remove:
    return ServerSwitch::verify(before, after, SwitchMechanism::parkOutside("mcpServers"), edit.key, false,
                                std::nullopt);
  case Change::add:
    return ServerSwitch::verify(before, after, SwitchMechanism::parkOutside("mcpServers"), edit.key, true,
                                Json::dump(edit.value));
  case Change::replace:
  case Change::set:
    return ServerSwitch::verify(before, after, SwitchMechanism::jsonDisabled(), edit.objectPath.back(),
                                !edit.value.get<bool>(), std::nullopt);
  }
  return false;
}

const std::string kServers = R"({
  "mcpServers": {
    "alpha": {"command": "a", "args": ["-x", 1.5, true, null]},
    "github": {"command": "g", "args": ["-y", "@x/server-github"], "env": {"K": "v\"\u00e9"}},
    "omega": {"command": "o"}
  },
  "other": [1, -2, "s", {"deep": [[]]}]
}
)";

// Changes the first occurrence only, so `from` must be specific enough to hit the intended place.
// A pattern that is not found fails the test and returns the text unchanged.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A failed removal is reported here and gives an empty text, so that the empty optional is never
// dereferenced.
std::string removedByEditor(std::string_view text, const std::string& key) {
  auto removal = JSONSpanEditor::removeMember(text, {"mcpServers"}, key);
  EXPECT_TRUE(removal.has_value());
  return removal ? removal->text : std::string();
}

struct Case {
  const char* name;
  std::string before;
  std::string after;
  MemberEdit edit;
};

TEST(JSONEditCheck, VouchesForTheEditsTheSwitchesMake) {
  // Neighbours that look alike make the edges of the change hard to place. With `s150` removed,
  // the old text goes on with `"s150"` where the new one has `"s151"`, so the two first differ
  // inside a key and not at the start of a member.
  const std::string many = [] {
    std::string text = "{\"mcpServers\": {";
    for (int i = 0; i < 300; ++i) {
      text += (i ? ",\n  \"s" : "\n  \"s") + std::to_string(i) +
              "\": {\"command\": \"node\", \"n\": " + std::to_string(i) + "}";
    }
    return text + "\n}}";
  }();
  const std::string single = "{\"mcpServers\": {\"github\": {\"command\": \"g\"}}, \"n\": 1}";
  const std::string empty = "{\"mcpServers\": {}, \"n\": 1}";
  // The flag is already there as false, so switching the server off has to rewrite a value instead
  // of inserting a member.
  const std::string withFlag =
      replaced(kServers, R"("command": "g",)", R"("command": "g", "disabled": false,)");
  // nlohmann::json reads a list of pairs that each start with a string as an object, and `{"-y"}`
  // as an array: {"command": "g", "args": ["-y"]}.
  const json entry = {{"command", "g"}, {"args", {"-y"}}};
  // The last argument of `jsonDisabled` is whether the server shall be on, so false goes with
  // `disabling(true)`. The final row switches off and on again, and its `replace` edit expects an
  // explicit `"disabled": false` to remain, not a dropped key.
  const std::vector<Case> cases = {
      {"the middle member", kServers, removedByEditor(kServers, "github"), removing()},
      {"the first member", kServers, removedByEditor(kServers, "alpha"), removing("alpha")},
      {"the last member", kServers, removedByEditor(kServers, "omega"), removing("omega")},
      {"the only member", single, removedByEditor(single, "github"), removing()},
      {"one of many alike", many, removedByEditor(many, "s150"), removing("s150")},
      {"the next key starting alike", many, removedByEditor(many, "s1"), removing("s1")},
      {"added last", removedByEditor(kServers, "github"),
       *JSONSpanEditor::insertMember(removedByEditor(kServers, "github"), {"mcpServers"}, "github",
                                     Json::dump(entry)),
       adding(entry)},
      {"added first", removedByEditor(kServers, "github"),
       *JSONSpanEditor::insertMember(removedByEditor(kServers, "github"), {"mcpServers"}, "github",
                                     Json::dump(entry), std::nullopt, "alpha"),
       adding(entry)},
      {"added to an empty object", empty,
       *JSONSpanEditor::insertMember(empty, {"mcpServers"}, "github", Json::dump(entry)), adding(entry)},
      {"a flag added", kServers, ServerSwitch::jsonDisabled(kServers, "github", false).value_or(""),
       disabling(true)},
      {"a flag rewritten", withFlag, ServerSwitch::jsonDisabled(withFlag, "github", false).value_or(""),
       disabling(true)},
      {"a flag rewritten back", ServerSwitch::jsonDisabled(withFlag, "github", false).value_or(""),
       ServerSwitch::jsonDisabled(ServerSwitch::jsonDisabled(withFlag, "github", false).value_or(""),
                                  "github", true)
           .value_or(""),
       disabling(false, Change::replace)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two assertions test the row itself: the texts differ and the new one really means
    // the edit. Only then does a failure below point at the quick check.
    ASSERT_NE(c.before, c.after);
    ASSERT_TRUE(meansTheEdit(c.before, c.after, c.edit));
    EXPECT_TRUE(JSONEditCheck::vouches(c.before, c.after, c.edit));
  }
}

TEST(JSONEditCheck, RefusesEveryBrokenEdit) {
  const std::string removed = removedByEditor(kServers, "github");
  const std::string twice = replaced(kServers, R"("omega")", R"("github": {"command": "h"}, "omega")");
  const std::string escapedTwin =
      replaced(kServers, R"("omega")", R"("git\u0068ub": {"command": "h"}, "omega")");
  const json entry = {{"command", "g"}};
  // Holds `entry` under `github` between the two neighbours. Most of the add rows below spoil this
  // text with one replacement, while "added with another value" keeps it and asks for command `h`
  // instead.
  const std::string added = R"({
  "mcpServers": {
    "alpha": {"command": "a", "args": ["-x", 1.5, true, null]},
    "github": {"command": "g"},
    "omega": {"command": "o"}
  },
  "other": [1, -2, "s", {"deep": [[]]}]
}
)";
  // Later rows search this text for `"disabled": true` with exactly that spacing, so if the flag
  // were written differently `replaced` would report it.
  const std::string flagged = ServerSwitch::jsonDisabled(kServers, "github", false).value_or("");
  // Each row pairs a text with an edit it fails to carry out. Some stay valid JSON with a wrong
  // meaning, others no longer parse: cutting four characters off `removed` takes the closing `]`
  // and `}` with their line ends.
  const std::vector<Case> cases = {
      {"a neighbour changed too", kServers, replaced(removed, R"("command": "a")", R"("command": "b")"),
       removing()},
      {"a number elsewhere changed", kServers, replaced(removed, "-2", "-3"), removing()},
      {"a string in another member edited", kServers, replaced(removed, R"("s")", R"("t")"), removing()},
      {"a comma dropped", kServers, replaced(removed, "]},\n", "]}\n"), removing()},
      {"the member cut without its comma", kServers,
       replaced(
           kServers,
           R"("github": {"command": "g", "args": ["-y", "@x/server-github"], "env": {"K": "v\"\u00e9"}})",
           ""),
       removing()},
      {"the wrong member removed", kServers, removedByEditor(kServers, "omega"), removing()},
      {"two members removed", kServers, removedByEditor(removed, "omega"), removing()},
      {"a repeated key left behind", twice, removedByEditor(twice, "github"), removing()},
      {"an escaped twin left behind", escapedTwin, removedByEditor(escapedTwin, "github"), removing()},
      {"a neighbour duplicated", kServers, replaced(removed, R"("omega")", R"("alpha": 1, "omega")"),
       removing()},
      {"the member moved elsewhere", kServers,
       replaced(removed, R"("other")", R"("github": {"command": "g"}, "other")"), removing()},
      {"a quote left open", kServers, replaced(removed, R"("omega")", R"("omega)"), removing()},
      {"the text cut short", kServers, removed.substr(0, removed.size() - 4), removing()},
      {"junk after the document", kServers, removed + "x", removing()},
      {"a second document after it", kServers, removed + "{}", removing()},
      {"a control character in a string", kServers, replaced(removed, R"("o")", "\"o\t\""), removing()},
      {"the servers' object renamed", kServers, replaced(removed, R"("mcpServers")", R"("mcpServer")"),
       removing()},
      {"the old text broken", replaced(kServers, R"("s")", R"("s)"), replaced(removed, R"("s")", R"("s)"),
       removing()},
      {"added with another value", removed, added, adding({{"command", "h"}})},
      {"added twice", removed, replaced(added, R"("omega")", R"("github": {"command": "h"}, "omega")"),
       adding(entry)},
      {"added where it already is", added,
       replaced(added, R"("omega")", R"("github": {"command": "g"}, "omega")"), adding(entry)},
      {"added inside a neighbour", removed,
       replaced(removed, R"("command": "o")", R"("command": "o", "github": {"command": "g"})"),
       adding(entry)},
      {"added with a neighbour changed", removed, replaced(added, R"("command": "o")", R"("command": "p")"),
       adding(entry)},
      {"added with a second member", removed,
       replaced(added, R"("github": {"command": "g"},)", R"("github": {"command": "g"}, "x": 1,)"),
       adding(entry)},
      {"a flag set on another server", kServers,
       ServerSwitch::jsonDisabled(kServers, "omega", false).value_or(""), disabling(true)},
      {"a flag set the wrong way", kServers, replaced(flagged, "\"disabled\": true", "\"disabled\": false"),
       disabling(true)},
      {"a flag set beside another new member", kServers,
       replaced(flagged, "\"disabled\": true", "\"disabled\": true, \"enabled\": false"), disabling(true)},
      {"a flag set and a key of the entry changed", kServers, replaced(flagged, R"("env")", R"("Env")"),
       disabling(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.before, c.after);
    // Guards against a row that is correct by accident, for which a refusal would be wrong. Both
    // the quick check and the full one must then refuse it.
    ASSERT_FALSE(meansTheEdit(c.before, c.after, c.edit));
    EXPECT_FALSE(JSONEditCheck::vouches(c.before, c.after, c.edit));
    EXPECT_FALSE(verified(c.before, c.after, c.edit));
  }
}

TEST(JSONEditCheck, DeclinesWhatItCannotShowAndTheFullCheckDecides) {
  // The editor makes the removal, so the edit in these rows is right and only the text around it
  // is unusual.
  const auto declined = [](const char* name, std::string before) {
    return Case{name, before, removedByEditor(before, "github"), removing()};
  };
  const std::vector<Case> cases = {
      declined("a comment", "{\n  // servers\n  \"mcpServers\": {\"github\": {}, \"b\": 1}\n}"),
      declined("a trailing comma", "{\"mcpServers\": {\"github\": {}, \"b\": 1,}}"),
      declined("an exponent", "{\"mcpServers\": {\"github\": {}, \"b\": 1e5}}"),
      declined("a byte-order mark", "\xEF\xBB\xBF{\"mcpServers\": {\"github\": {}, \"b\": 1}}"),
      declined("an escaped key beside it", "{\"mcpServers\": {\"github\": {}, \"b\\u0031\": 1}}"),
      declined("an escaped key on the path", "{\"mcp\\u0053ervers\": {\"github\": {}, \"b\": 1}}"),
      // The same document, but a string elsewhere written another way: two stretches changed.
      {"a second stretch", "{\"mcpServers\": {\"github\": {}, \"b\": 1}, \"n\": \"\\u0041\"}",
       "{\"mcpServers\": {\"b\": 1}, \"n\": \"A\"}", removing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(JSONEditCheck::vouches(c.before, c.after, c.edit));
    // False from `vouches` means "not shown", not "wrong", so a caller has to go on to the full
    // check. `meansTheEdit` is not asked here because it needs strict JSON, which a comment or a
    // trailing comma breaks.
    EXPECT_TRUE(verified(c.before, c.after, c.edit));
  }
}

TEST(JSONTokenizer, ReadsToTheEndOnlyWhatTheDocumentParserAccepts) {
  // `next` stops at the end of the text and at an error alike, so `finished` has to tell the two
  // apart after the loop.
  const auto reads = [](std::string_view text) {
    JSONTokenizer tokenizer(text);
    while (tokenizer.next()) {
    }
    return tokenizer.finished();
  };
  struct Text {
    std::string text;
    bool read;
  };
  const std::vector<Text> texts = {
      {R"({"a": [1, -0.5, 0, true, false, null, "x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"], "b": {}})", true},
      {" [ ] \r\n", true},
      {R"("top")", true},
      {"3", true},
      {"", false},
      {"  ", false},
      {"{} {}", false},
      {"[1,]", false},
      {R"({"a": 1,})", false},
      {R"({"a" 1})", false},
      {R"({"a": })", false},
      {R"({1: 2})", false},
      {"[}", false},
      {"{]", false},
      {"[1 2]", false},
      {"01", false},
      {"1.", false},
      {"-", false},
      {".5", false},
      {"+1", false},
      {"tru", false},
      {"nul", false},
      {"truex", false},
      {"\"a\tb\"", false},
      {R"("\x")", false},
      {R"("\u12")", false},
      {R"("\ud83d")", false},
      {R"("\ude00")", false},
      {R"("\ud83d\u0041")", false},
      {"\"open", false},
      {std::string("[1]\0", 4), false},
      {"[" + std::string(600, '[') + std::string(601, ']'), false},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(reads(t.text), t.read);
    // The promise runs one way: what the tokenizer reads to the end, the parser must accept, while
    // the tokenizer may be stricter. Asking `reads` and not `t.read` also puts a wrongly accepted
    // text before the parser.
    if (reads(t.text)) {
      EXPECT_TRUE(Json::parse(t.text).has_value());
    }
  }
}

} // namespace
} // namespace torvik::json_edit_check_test

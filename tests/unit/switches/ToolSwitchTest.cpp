// Hiding single tools in each agent's own place: reading, editing and checking.
#include "switches/ToolSwitch.h"

#include "model/HideFileText.h"

#include <gtest/gtest.h>

namespace torvik::tool_switch_test {
namespace {

using ToolSwitch::Names;
using ToolSwitch::ToolError;

// The order matters: lists written for Codex, Goose and others follow this order, not the
// alphabetical order of a Names set, and the expected texts below depend on it.
const std::vector<std::string> kTools = {"search", "create_issue", "delete_repo"};

// Runs an edit that must succeed, for the server "github" throughout. On an error it records a
// test failure and returns an empty text, so the caller's own comparison fails too instead of
// reading a value that is not there.
std::string edit(const std::optional<std::string>& text,
                 ToolMechanism mechanism,
                 const Names& hide,
                 const Names& show = {},
                 const std::vector<std::string>& tools = kTools) {
  const ToolSwitch::Edit result = ToolSwitch::edited(text, mechanism, "github", hide, show, tools);
  // The streamed message is evaluated only when the check fails. An error may carry no refusal, so
  // an empty one stands in to give a sentence.
  EXPECT_TRUE(result.has_value()) << (result ? std::string()
                                             : result.error().refusal.value_or(EditRefusal{}).sentence());
  return result ? *result : std::string();
}

// The counterpart of edit() for edits that must be refused.
ToolError failure(const std::optional<std::string>& text,
                  ToolMechanism mechanism,
                  const Names& hide,
                  const Names& show = {},
                  const std::vector<std::string>& tools = kTools) {
  const ToolSwitch::Edit result = ToolSwitch::edited(text, mechanism, "github", hide, show, tools);
  // Reading `*result` is valid here because the message is built only when the check fails, which
  // is when there is a text.
  EXPECT_FALSE(result.has_value()) << *result;
  // An unexpected success yields cannotEdit, which may equal what the caller expects; the failed
  // check above is what still fails the test.
  return result ? ToolError(ToolError::cannotEdit) : result.error();
}

// Keeps two answers apart: an empty set means that no tool is hidden, nullopt that the text does
// not tell. It reads against kTools even when the edit was made with another tool list.
std::optional<Names> hidden(const std::optional<std::string>& text, ToolMechanism mechanism) {
  return ToolSwitch::hidden(text, mechanism, "github", kTools);
}

// The mechanism depends on the agent's name, on the prefix of the key and on the flag. Codex under
// a "reg:" key can be edited while the same agent under "scan:" cannot, and the name is matched by
// case, so "codex" finds nothing.
TEST(ToolSwitchMechanism, ByAgentAndWhereTheEntryWasFound) {
  EXPECT_EQ(ToolSwitch::mechanism("Code", "scan:/p/.mcp.json:github", false), ToolMechanism::claudeDeny);
  EXPECT_EQ(ToolSwitch::mechanism("Codex", "reg:Codex:github", false), ToolMechanism::codex);
  EXPECT_EQ(ToolSwitch::mechanism("Grok", "reg:Grok:github", false), ToolMechanism::grok);
  EXPECT_EQ(ToolSwitch::mechanism("Hermes", "reg:Hermes:github", false), ToolMechanism::hermes);
  EXPECT_EQ(ToolSwitch::mechanism("Goose", "reg:Goose:github", false), ToolMechanism::goose);
  EXPECT_EQ(ToolSwitch::mechanism("OpenCode", "reg:OpenCode:github", false), ToolMechanism::openCode);
  EXPECT_EQ(ToolSwitch::mechanism("Codex", "scan:/x/config.toml:github", false), std::nullopt);
  EXPECT_EQ(ToolSwitch::mechanism("Code", "reg:Code:github", true), std::nullopt);
  EXPECT_EQ(ToolSwitch::mechanism("Cursor", "reg:Cursor:github", false), std::nullopt);
  EXPECT_EQ(ToolSwitch::mechanism("codex", "reg:codex:github", false), std::nullopt);
}

TEST(ToolSwitchEdit, MissingFiles) {
  // Claude Code and the hide file start from nothing; the other agents need their file.
  EXPECT_EQ(hidden(std::nullopt, ToolMechanism::claudeDeny), Names{});
  EXPECT_EQ(hidden(std::nullopt, ToolMechanism::filter), Names{});
  // A new file gets two-space indentation and a final line break, and the parents "permissions"
  // and "deny" are made on the way to the rule.
  EXPECT_EQ(edit(std::nullopt, ToolMechanism::claudeDeny, {"search"}),
            "{\n  \"permissions\": {\n    \"deny\": [\n      \"mcp__github__search\"\n    ]\n  }\n}\n");
  // With nothing to hide, no empty "permissions" or "deny" is written; the result is a bare
  // object.
  EXPECT_EQ(edit(std::nullopt, ToolMechanism::claudeDeny, {}, {"search"}), "{}\n");
  // A blank settings file is no settings to Claude Code, as a missing one; showing leaves it be.
  EXPECT_EQ(hidden(std::string(" \n"), ToolMechanism::claudeDeny), Names{});
  EXPECT_EQ(edit(std::string(""), ToolMechanism::claudeDeny, {"search"}),
            "{\n  \"permissions\": {\n    \"deny\": [\n      \"mcp__github__search\"\n    ]\n  }\n}\n");
  // The text comes back byte for byte, not turned into "{}" as for a missing file, because showing
  // has nothing to remove.
  EXPECT_EQ(edit(std::string("\n"), ToolMechanism::claudeDeny, {}, {"search"}), "\n");
  EXPECT_EQ(edit(std::nullopt, ToolMechanism::filter, {"search"}), HideFileText::fileText({"search"}));
  for (ToolMechanism mechanism : {ToolMechanism::codex, ToolMechanism::grok, ToolMechanism::hermes,
                                  ToolMechanism::goose, ToolMechanism::openCode}) {
    // The number tells which mechanism failed, as the checks below are the same for each.
    SCOPED_TRACE(static_cast<int>(mechanism));
    // Unknown rather than empty: without the file there is no server entry to read a list from.
    EXPECT_EQ(hidden(std::nullopt, mechanism), std::nullopt);
    EXPECT_EQ(failure(std::nullopt, mechanism, {"search"}), ToolError::cannotEdit);
  }
}

TEST(ToolSwitchEdit, TOMLListsChangeOneLine) {
  const std::string codex = "[mcp_servers.github]\ncommand = \"npx\"\n\n[other]\nx = 1\n";
  // The names come back ordered as in kTools, with "unlisted", which the server does not report,
  // after them. The new line goes at the end of the server's table, before the blank line that
  // separates it from the next one.
  const std::string hiddenCodex = edit(codex, ToolMechanism::codex, {"delete_repo", "search", "unlisted"});
  EXPECT_EQ(hiddenCodex,
            "[mcp_servers.github]\ncommand = \"npx\"\ndisabled_tools = [\"search\", \"delete_repo\", "
            "\"unlisted\"]\n\n[other]\nx = 1\n");
  EXPECT_EQ(hidden(hiddenCodex, ToolMechanism::codex), (Names{"delete_repo", "search", "unlisted"}));
  // Showing the last hidden name removes the whole `disabled_tools` line, so hiding and showing
  // again restores the exact text.
  EXPECT_EQ(edit(hiddenCodex, ToolMechanism::codex, {}, {"delete_repo", "search", "unlisted"}), codex);
  // A table for another server does not count, and the edit does not create one for "github".
  EXPECT_EQ(failure("[mcp_servers.other]\n", ToolMechanism::codex, {"search"}), ToolError::cannotEdit);

  const std::string grok = "[mcp_servers.github]\ncommand = \"npx\"\n";
  // Grok's list lives in a table of its own, keyed by server name, so the server's table stays as
  // it was.
  const std::string hiddenGrok = edit(grok, ToolMechanism::grok, {"search"});
  EXPECT_EQ(hiddenGrok, grok + "\n[disabled_mcp_tools]\ngithub = [\"search\"]\n");
  EXPECT_EQ(hidden(hiddenGrok, ToolMechanism::grok), Names{"search"});
  EXPECT_EQ(hidden(grok, ToolMechanism::grok), Names{});
  // Unlike with Codex, the way back is not exact: the `github` key goes, but the table header and
  // the blank line before it stay.
  EXPECT_EQ(edit(hiddenGrok, ToolMechanism::grok, {}, {"search"}), grok + "\n[disabled_mcp_tools]\n");
  // A CRLF file whose last line has no line break: the table starts on a line of its own.
  const std::string unended = "[mcp_servers.github]\r\ncommand = \"npx\"";
  // The line break style is taken from the file. Of the two breaks put before the header, the
  // first ends the unfinished last line and the second makes the blank line.
  EXPECT_EQ(edit(unended, ToolMechanism::grok, {"search"}),
            unended + "\r\n\r\n[disabled_mcp_tools]\r\ngithub = [\"search\"]\r\n");
}

// With an allow list, the hidden tools are those of kTools it leaves out plus those on the deny
// list. An edit may therefore have to change either list or both, and each row checks the text as
// well as what is read back from it.
TEST(ToolSwitchEdit, CodexReadsAnAllowListAsItsOnlyToolsAndEditsIt) {
  const std::string head = "[mcp_servers.github]\ncommand = \"npx\"\n";
  // The following table has an `enabled_tools` of its own, so an edit that ran past the end of the
  // server's table would show up in the comparison.
  const std::string next = "\n[mcp_servers.other]\nenabled_tools = [\"search\"]\n";
  struct Case {
    const char* name;
    std::string lists; ///< the lines of the server's table after `command`
    Names hide;
    Names show;
    // Each row must give a value, because the loop dereferences it to work out the expected
    // result.
    std::optional<Names> hiddenBefore;
    std::string after; ///< the lines after the edit; "" for no change
  };
  // In the row with a tool on both lists, the allow list leaves out delete_repo and the deny list
  // adds create_issue and x, so three names are hidden; showing create_issue shortens the deny
  // list to ["x"]. A deny list that loses its last name is dropped, as in the row after it. An
  // allow list that loses its last name must stay as [], since without the line no tool would be
  // left out any more.
  const std::vector<Case> cases = {
      {"a tool left out of the allow list is shown by adding it at the end",
       "enabled_tools = [\"delete_repo\", \"search\"]  # only these\n",
       {},
       {"create_issue"},
       Names{"create_issue"},
       "enabled_tools = [\"delete_repo\", \"search\", \"create_issue\"]  # only these\n"},
      {"a tool is hidden by taking it off the allow list", "enabled_tools = [\"search\", \"create_issue\"]\n",
       Names{"search"}, Names{}, Names{"delete_repo"}, "enabled_tools = [\"create_issue\"]\n"},
      {"the last allowed tool leaves an empty allow list, which still hides everything",
       "enabled_tools = [\"search\"]\n",
       {"search"},
       {},
       Names{"create_issue", "delete_repo"},
       "enabled_tools = []\n"},
      {"an empty allow list hides every tool",
       "enabled_tools = []\n",
       {},
       {"search"},
       Names(kTools.begin(), kTools.end()),
       "enabled_tools = [\"search\"]\n"},
      {"a tool on both lists is shown by taking it off the deny list",
       "enabled_tools = [\"search\", \"create_issue\"]\nargs = []\ndisabled_tools = [\"create_issue\", "
       "\"x\"]\n",
       {},
       {"create_issue"},
       Names{"create_issue", "delete_repo", "x"},
       "enabled_tools = [\"search\", \"create_issue\"]\nargs = []\ndisabled_tools = [\"x\"]\n"},
      {"a denied tool the allow list leaves out goes on the one and off the other",
       "disabled_tools = [\"delete_repo\"]\nenabled_tools = [\"search\"]\n",
       {},
       {"delete_repo"},
       Names{"create_issue", "delete_repo"},
       "enabled_tools = [\"search\", \"delete_repo\"]\n"},
      {"hiding a tool the allow list leaves out changes nothing",
       "enabled_tools = [\"search\"]\n",
       {"delete_repo", "unlisted"},
       {},
       Names{"create_issue", "delete_repo"},
       ""},
      {"hiding and showing at once",
       "enabled_tools = [\"search\", \"create_issue\"]\n",
       {"search"},
       {"delete_repo", "unlisted"},
       Names{"delete_repo"},
       "enabled_tools = [\"create_issue\", \"delete_repo\", \"unlisted\"]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = head + c.lists + next;
    EXPECT_EQ(hidden(text, ToolMechanism::codex), c.hiddenBefore);
    const std::string after = edit(text, ToolMechanism::codex, c.hide, c.show);
    // Comparing the whole text also proves that the head, the comment after a list and the next
    // table are untouched.
    EXPECT_EQ(after, c.after.empty() ? text : head + c.after + next);
    // The expected set is worked out apart from the code under test: what was hidden, plus `hide`,
    // minus `show`. Showing comes last, so it wins over hiding.
    Names wanted = *c.hiddenBefore;
    wanted.insert(c.hide.begin(), c.hide.end());
    std::erase_if(wanted, [&](const std::string& name) { return c.show.contains(name); });
    // A name that is neither in kTools nor on the deny list cannot be seen as hidden through an
    // allow list, so "unlisted" is not expected back. The name x in the rows above is read back,
    // because the deny list spells it out.
    std::erase_if(wanted, [&](const std::string& name) { return name == "unlisted"; });
    EXPECT_EQ(hidden(after, ToolMechanism::codex), wanted);
  }
  // An allow list torvik cannot read leaves the hidden tools unknown, and the entry unedited.
  const std::string overLines = head + "enabled_tools = [\n  \"search\",\n]\n";
  EXPECT_EQ(hidden(overLines, ToolMechanism::codex), std::nullopt);
  EXPECT_EQ(failure(overLines, ToolMechanism::codex, {}, {"create_issue"}), ToolError::cannotEdit);
  // A text in place of the list is as unreadable as a list over several lines; it is not taken for
  // a list of one name.
  EXPECT_EQ(hidden(head + "enabled_tools = \"search\"\n", ToolMechanism::codex), std::nullopt);
}

TEST(ToolSwitchEdit, HermesKeepsAnExcludeListUnderTools) {
  const std::string hermes = "mcp_servers:\n  github:\n    command: npx\n  other:\n    command: x\n";
  // The `tools:` block goes directly under the server's key, ahead of `command`, and is indented
  // to match the entry's other fields.
  const std::string hid = edit(hermes, ToolMechanism::hermes, {"create_issue", "unlisted"});
  EXPECT_EQ(hid, "mcp_servers:\n  github:\n    tools:\n      exclude: [create_issue, unlisted]\n    command: "
                 "npx\n  other:\n    command: x\n");
  EXPECT_EQ(hidden(hid, ToolMechanism::hermes), (Names{"create_issue", "unlisted"}));
  // The empty list is not kept: `exclude` goes, and then `tools`, which has nothing left in it, so
  // the original text returns.
  EXPECT_EQ(edit(hid, ToolMechanism::hermes, {}, {"create_issue", "unlisted"}), hermes);
  // Blank lines and comments between `tools:` and its list stay, and are no lines the edit changed.
  const std::string spaced =
      "mcp_servers:\n  github:\n    tools:\n\n  # why\n\n      exclude: [create_issue]\n\n    x: 1\n";
  // Two lines disappear, `tools:` and `exclude:`. The three blank lines and the comment around
  // them stay, which is why two blank lines now stand before `x: 1`.
  EXPECT_EQ(edit(spaced, ToolMechanism::hermes, {}, {"create_issue"}),
            "mcp_servers:\n  github:\n\n  # why\n\n\n    x: 1\n");
  // An include list names the tools that stay: everything else reads as hidden, but it is not edited.
  const std::string include = "mcp_servers:\n  github:\n    tools:\n      include: [search]\n";
  // Hidden is the difference from kTools: three tools less the included search leaves create_issue
  // and delete_repo.
  EXPECT_EQ(hidden(include, ToolMechanism::hermes), (Names{"create_issue", "delete_repo"}));
  // The refusal comes although search is on the include list and could be taken off it: reading
  // such an entry is supported, changing it is not.
  EXPECT_EQ(failure(include, ToolMechanism::hermes, {"search"}), ToolError::cannotEdit);
}

// Goose's field is the reverse of a deny list. Hiding writes the server's tools minus the hidden
// ones, so the edit needs the full tool list, and an empty field means that nothing is hidden.
TEST(ToolSwitchEdit, GooseKeepsTheToolsThatStayAvailable) {
  const std::string goose = "extensions:\n  github:\n    cmd: npx\n";
  EXPECT_EQ(edit(goose, ToolMechanism::goose, {}), goose); // nothing to hide, no field: unchanged
  // There was no field, so all three tools were available; without create_issue, search and
  // delete_repo remain, in kTools order.
  const std::string hid = edit(goose, ToolMechanism::goose, {"create_issue"});
  EXPECT_EQ(hid, "extensions:\n  github:\n    available_tools: [search, delete_repo]\n    cmd: npx\n");
  EXPECT_EQ(hidden(hid, ToolMechanism::goose), Names{"create_issue"});
  // Showing the last one leaves an empty list: every tool is available again.
  EXPECT_EQ(edit(hid, ToolMechanism::goose, {}, {"create_issue"}),
            "extensions:\n  github:\n    available_tools: []\n    cmd: npx\n");
  // A block list becomes one line; a name the server does not report cannot be hidden this way.
  const std::string block =
      "extensions:\n  github:\n    available_tools:\n      - search\n      - create_issue\n";
  // The list held search and create_issue, so delete_repo was already hidden and must not come
  // back when the list is rewritten.
  EXPECT_EQ(edit(block, ToolMechanism::goose, {"search"}),
            "extensions:\n  github:\n    available_tools: [create_issue]\n");
  // Showing one of two hidden tools adds it back to the list; the other stays hidden.
  const std::string twoHidden = "extensions:\n  github:\n    available_tools: [search]\n";
  // The list [search] means that create_issue and delete_repo are hidden. Hiding delete_repo again
  // changes nothing, and showing create_issue puts it after search.
  const std::string shown = edit(twoHidden, ToolMechanism::goose, {"delete_repo"}, {"create_issue"});
  EXPECT_EQ(shown, "extensions:\n  github:\n    available_tools: [search, create_issue]\n");
  EXPECT_EQ(hidden(shown, ToolMechanism::goose), Names{"delete_repo"});
  // A list of available tools has no way to say that an unknown name is hidden, so the result does
  // not read back as asked.
  EXPECT_EQ(failure(goose, ToolMechanism::goose, {"unlisted"}), ToolError::failedCheck);
  // With no tools reported, there is nothing to work out the remaining tools from, so the edit is
  // refused before any list is written.
  EXPECT_EQ(failure(goose, ToolMechanism::goose, {"search"}, {}, {}), ToolError::cannotEdit);
  // An empty list shows every tool, so hiding the last ones available is refused, saying why.
  const EditRefusal everyTool{EditRefusal::Kind::everyToolHidden, "available_tools", 0};
  struct Case {
    const char* name;
    std::string text;
    Names hide;
    // The tool list is part of the case: hiding search is refused when it is the server's only
    // tool, though the same edit is possible with kTools.
    std::vector<std::string> tools;
  };
  // In the last row the field keeps only search. Taking it off would leave [], which Goose reads
  // as all tools available, the opposite of what was asked.
  for (const Case& c : std::vector<Case>{
           {"the server's only tool", goose, {"search"}, {"search"}},
           {"every tool at once", goose, Names(kTools.begin(), kTools.end()), kTools},
           {"the last one the list keeps", twoHidden, {"search"}, kTools},
       }) {
    SCOPED_TRACE(c.name);
    // The comparison also fails when the error carries no refusal at all, so the reason must be
    // present and name the field.
    EXPECT_EQ(failure(c.text, ToolMechanism::goose, c.hide, {}, c.tools).refusal, everyTool);
  }
}

TEST(ToolSwitchEdit, ANameInBothHideAndShowEndsUpShown) {
  const std::string hid = edit(std::string("{}"), ToolMechanism::filter, {"search", "create_issue"});
  // Here the name is already hidden, so showing it has to remove it from the file; create_issue
  // was not asked about and stays hidden.
  EXPECT_EQ(hidden(edit(hid, ToolMechanism::filter, {"search"}, {"search"}), ToolMechanism::filter),
            Names{"create_issue"});
  const std::string codex = "[mcp_servers.github]\n";
  // Here the name was not hidden before, so no `disabled_tools` line may appear, not even an empty
  // one.
  EXPECT_EQ(edit(codex, ToolMechanism::codex, {"search"}, {"search"}), codex);
}

TEST(ToolSwitchDeny, SafeNamesTurnEveryOtherScalarIntoAnUnderscore) {
  EXPECT_EQ(ToolSwitch::safeName("my.server/v2 x"), "my_server_v2_x");
  // The accented letter is a single scalar but two bytes in UTF-8. It gives one underscore, so the
  // replacement must not go byte by byte.
  EXPECT_EQ(ToolSwitch::safeName("caf\u00e9"), "caf_");
  // The same visible letter written as a plain e and a combining accent: the e is kept and only
  // the accent is replaced. The two spellings therefore give different rules.
  EXPECT_EQ(ToolSwitch::safeName("cafe\u0301"), "cafe_");
  // A hyphen is kept as it is, while the dot in the server name is replaced.
  EXPECT_EQ(ToolSwitch::claudeRule("my.server", "get-x"), "mcp__my_server__get-x");
  // OpenCode's rule has no prefix, and a single underscore joins server and tool where Claude
  // Code's has two.
  EXPECT_EQ(ToolSwitch::openCodeRule("my.server", "get x"), "my_server_get_x");
}

TEST(ToolSwitchDeny, ClaudeCodeRulesKeepEverythingElseInPlace) {
  const std::string settings = "{\n  \"permissions\": {\n    \"allow\": [\"Bash\"],\n    \"deny\": [\n      "
                               "\"Read(./secrets)\",\n      \"mcp__other__search\"\n    ]\n  }\n}\n";
  // New rules follow the existing ones in alphabetical order, create_issue before search, which is
  // not the order of kTools. Rules for other servers and for files keep their place.
  const std::string hid = edit(settings, ToolMechanism::claudeDeny, {"search", "create_issue"});
  EXPECT_EQ(
      hid, "{\n  \"permissions\": {\n    \"allow\": [\"Bash\"],\n    \"deny\": [\n      "
           "\"Read(./secrets)\",\n      \"mcp__other__search\",\n      \"mcp__github__create_issue\",\n      "
           "\"mcp__github__search\"\n    ]\n  }\n}\n");
  EXPECT_EQ(edit(hid, ToolMechanism::claudeDeny, {"search"}), hid); // already there: unchanged
  // Only the rules of this server's tools are removed, and the comma that was added after the
  // other server's rule goes with them.
  EXPECT_EQ(edit(hid, ToolMechanism::claudeDeny, {}, {"search", "create_issue"}), settings);

  // The last rule gone: "deny" goes, then "permissions" when nothing is left in it.
  const std::string only =
      "{\n  \"permissions\": {\n    \"deny\": [\"mcp__github__search\", \"mcp__github__search\"]\n  "
      "},\n  \"model\": \"x\"\n}\n";
  // The rule is there twice and both copies must go, or the tool would remain hidden. The comma
  // after "permissions" goes too, so the JSON stays valid.
  EXPECT_EQ(edit(only, ToolMechanism::claudeDeny, {}, {"search"}), "{\n  \"model\": \"x\"\n}\n");
  const std::string withOthers = "{\"permissions\": {\"deny\": [\"mcp__github__search\"], \"allow\": []}}";
  // "permissions" stays because it still holds "allow", even though that list is empty.
  EXPECT_EQ(edit(withOthers, ToolMechanism::claudeDeny, {}, {"search"}),
            "{\"permissions\": {\"allow\": []}}");

  // An object written on one line is filled on that line, with no line breaks added.
  EXPECT_EQ(edit(std::string("{\"permissions\": {}}"), ToolMechanism::claudeDeny, {"search"}),
            "{\"permissions\": {\"deny\": [\"mcp__github__search\"]}}");
  // The added lines take the file's CRLF breaks and two-space indentation, and the member before
  // them gains a comma.
  EXPECT_EQ(
      edit(std::string("{\r\n  \"a\": 1\r\n}\r\n"), ToolMechanism::claudeDeny, {"search"}),
      "{\r\n  \"a\": 1,\r\n  \"permissions\": {\r\n    \"deny\": [\r\n      \"mcp__github__search\"\r\n    "
      "]\r\n  }\r\n}\r\n");
  const std::string stringDeny = "{\"permissions\": {\"deny\": \"x\"}}";
  // Claude Code ignores such a file: nothing there is hidden, and no rule is added to it.
  EXPECT_EQ(failure(stringDeny, ToolMechanism::claudeDeny, {"search"}), ToolError::unreadField);
  // Showing a tool that is not hidden needs no change, so the unreadable field is not an error
  // here and the text returns as it was.
  EXPECT_EQ(edit(stringDeny, ToolMechanism::claudeDeny, {}, {"search"}), stringDeny);
}

TEST(ToolSwitchDeny, ADenyListJoinsPermissionsWrittenOverLinesInTheirLayout) {
  // The usual settings file: an allow list and no deny list yet.
  const std::string settings =
      "{\n  \"permissions\": {\n    \"allow\": [\n      \"Bash\"\n    ]\n  },\n  \"model\": \"x\"\n}\n";
  // The list becomes a new member after "allow", with one rule on each line as in the list beside
  // it. The closing bracket of "allow" gains the comma.
  const std::string hid = edit(settings, ToolMechanism::claudeDeny, {"search", "create_issue"});
  EXPECT_EQ(hid, "{\n  \"permissions\": {\n    \"allow\": [\n      \"Bash\"\n    ],\n    \"deny\": [\n      "
                 "\"mcp__github__create_issue\",\n      \"mcp__github__search\"\n    ]\n  },\n  \"model\": "
                 "\"x\"\n}\n");
  EXPECT_EQ(hidden(hid, ToolMechanism::claudeDeny), (Names{"create_issue", "search"}));
  // The way back removes the whole "deny" member and that comma, while "permissions" stays for the
  // sake of "allow".
  EXPECT_EQ(edit(hid, ToolMechanism::claudeDeny, {}, {"search", "create_issue"}), settings);
  // A name asked both ways is shown: no rule is added for it.
  EXPECT_EQ(edit(settings, ToolMechanism::claudeDeny, {"search"}, {"search"}), settings);
}

TEST(ToolSwitchDeny, RuleListsOfAnotherShapeAreLeftAlone) {
  struct Case {
    const char* name;
    std::string text;
    ToolMechanism mechanism;
    // The error tells how far reading came: a document that is no object gives cannotEdit, while
    // for Claude Code a "permissions" of the wrong type inside an object gives unreadField.
    // OpenCode gives cannotEdit for both.
    ToolError error;
  };
  // Claude Code ignores a settings file whose permissions have another shape.
  const std::vector<Case> cases = {
      {"Claude Code, settings that are a list", "[]\n", ToolMechanism::claudeDeny, ToolError::cannotEdit},
      {"Claude Code, permissions that are a list", "{\"permissions\": [\"x\"]}", ToolMechanism::claudeDeny,
       ToolError::unreadField},
      {"Claude Code, permissions that are a text", "{\"permissions\": \"x\"}", ToolMechanism::claudeDeny,
       ToolError::unreadField},
      {"OpenCode, a config that is a list", "[{\"mcp\": {}}]", ToolMechanism::openCode,
       ToolError::cannotEdit},
      {"OpenCode, permissions that are a text",
       "{\"mcp\": {\"servers\": {\"github\": {}}}, \"permissions\": \"x\"}", ToolMechanism::openCode,
       ToolError::cannotEdit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the kind is compared, so a refusal carried by the error makes no difference.
    EXPECT_EQ(failure(c.text, c.mechanism, {"search"}).kind, c.error.kind);
  }
}

// A dot becomes an underscore, so both names give the rule mcp__github__get_x. Hiding get.x alone
// would hide get_x as well, and the check of the result refuses that.
TEST(ToolSwitchDeny, ToolsSharingARuleCannotBeHiddenApart) {
  const std::vector<std::string> tools = {"get.x", "get_x"};
  EXPECT_EQ(failure(std::string("{}"), ToolMechanism::claudeDeny, {"get.x"}, {}, tools),
            ToolError::failedCheck);
  // Asked for together, the shared rule hides exactly the tools that were meant, so the edit goes
  // through.
  EXPECT_TRUE(ToolSwitch::edited(std::string("{}"), ToolMechanism::claudeDeny, "github", {"get.x", "get_x"},
                                 {}, tools));
}

TEST(ToolSwitchDeny, OpenCodeRuleObjects) {
  const std::string config = "{\n  \"mcp\": {\n    \"servers\": {\n      \"github\": {}\n    }\n  }\n}\n";
  // OpenCode's rules are objects in a "permissions" list at the top level, not under the server.
  // The list is created after "mcp" when there is none.
  const std::string hid = edit(config, ToolMechanism::openCode, {"search"});
  EXPECT_EQ(
      hid,
      "{\n  \"mcp\": {\n    \"servers\": {\n      \"github\": {}\n    }\n  },\n  \"permissions\": [\n    "
      "{ \"action\": \"github_search\", \"resource\": \"*\", \"effect\": \"deny\" }\n  ]\n}\n");
  EXPECT_EQ(hidden(hid, ToolMechanism::openCode), Names{"search"});
  // Removing the last rule also removes the list it needed, which restores the original text.
  EXPECT_EQ(edit(hid, ToolMechanism::openCode, {}, {"search"}), config);

  // A rule object with a member of its own counts as hidden but is never removed.
  const std::string fourth = "{\"mcp\": {\"servers\": {\"github\": {}}}, \"permissions\": [{\"action\": "
                             "\"github_search\", \"resource\": \"*\", \"effect\": \"deny\", \"note\": 1}]}";
  EXPECT_EQ(hidden(fourth, ToolMechanism::openCode), Names{"search"});
  // The rule is left in place, so search still reads as hidden afterwards; the check notices and
  // gives failedCheck instead of a text that did not do what was asked.
  EXPECT_EQ(failure(fourth, ToolMechanism::openCode, {}, {"search"}), ToolError::failedCheck);

  const std::string objectPermissions = "{\"mcp\": {\"servers\": {\"github\": {}}}, \"permissions\": {}}";
  EXPECT_EQ(hidden(objectPermissions, ToolMechanism::openCode), Names{});
  // Reading accepts an object here and finds no rule in it, but adding one needs a list, and the
  // object is not replaced by one.
  EXPECT_EQ(failure(objectPermissions, ToolMechanism::openCode, {"search"}), ToolError::cannotEdit);
}

TEST(ToolSwitchDeny, OpenCodesOlderLayoutHasNoSettingForSingleTools) {
  // In the older layout the server stands directly under "mcp", without "servers" in between.
  const std::string older = "{\"mcp\": {\"github\": {\"command\": [\"x\"]}}}";
  EXPECT_TRUE(ToolSwitch::isOlderOpenCode(older, "github"));
  // When "servers" is present, the layout counts as the newer one, even with an entry of the same
  // name beside it.
  EXPECT_FALSE(
      ToolSwitch::isOlderOpenCode("{\"mcp\": {\"servers\": {\"github\": {}}, \"github\": {}}}", "github"));
  // Text that does not parse is answered with false, not taken for the older layout.
  EXPECT_FALSE(ToolSwitch::isOlderOpenCode("not json", "github"));
  EXPECT_EQ(hidden(older, ToolMechanism::openCode), std::nullopt);
  // This layout has an error kind of its own, so a caller can tell it apart from a file that
  // cannot be edited for other reasons.
  EXPECT_EQ(failure(older, ToolMechanism::openCode, {"search"}), ToolError::olderOpenCode);
}

TEST(ToolSwitchCheck, RefusesAnEditThatTouchesAnythingElse) {
  const std::string before = "{\"model\": \"a\"}";
  EXPECT_TRUE(ToolSwitch::verify(before,
                                 "{\"model\": \"a\", \"permissions\": {\"deny\": [\"mcp__github__search\"]}}",
                                 ToolMechanism::claudeDeny, "github", {"search"}, kTools));
  // The rule is the right one, but "model" went from a to b as well, so the tools being hidden
  // correctly is not enough.
  EXPECT_FALSE(
      ToolSwitch::verify(before, "{\"model\": \"b\", \"permissions\": {\"deny\": [\"mcp__github__search\"]}}",
                         ToolMechanism::claudeDeny, "github", {"search"}, kTools));
  const std::string codex = "[mcp_servers.github]\na = 1\nb = 2\n";
  // Hiding search needs one added line. Here the values of a and b changed too, so the line-based
  // check for TOML must refuse it.
  EXPECT_FALSE(ToolSwitch::verify(codex,
                                  "[mcp_servers.github]\na = 9\nb = 9\ndisabled_tools = [\"search\"]\n",
                                  ToolMechanism::codex, "github", {"search"}, kTools));
}

TEST(ToolSwitchLines, CountsTheLinesAnEditTouches) {
  EXPECT_TRUE(ToolSwitch::changedLines("a\nb\n", "a\nb\n", 0, 0));
  EXPECT_TRUE(ToolSwitch::changedLines("a\nb\n", "a\nb\nc\n", 0, 1));
  // The two numbers stand for lines taken out and lines put in. Turning a, b into x, y takes out 2
  // and puts in 2, which does not fit 1 and 2.
  EXPECT_FALSE(ToolSwitch::changedLines("a\nb\n", "x\ny\n", 1, 2));
  // Names found in the second list come first, in its order, and the rest follow alphabetically:
  // b, then a and z. The x is not added, as it is not among the names to order.
  EXPECT_EQ(ToolSwitch::ordered({"z", "b", "a"}, {"b", "x"}), (std::vector<std::string>{"b", "a", "z"}));
}

} // namespace
} // namespace torvik::tool_switch_test

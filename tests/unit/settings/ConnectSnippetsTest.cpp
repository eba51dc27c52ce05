// The texts that connect torvik-mcp to an agent: quoting, the paste texts per format, the copy
// buttons' words and the set-up prompt for Claude Code.
#include "settings/ConnectSnippets.h"

#include "discovery/ConfigShape.h"

#include <gtest/gtest.h>

namespace torvik::connect_snippets_test {
namespace {

using ConnectSnippets::Format;

// Sends each text through all three quoters. JSON always adds quotes; YAML and the shell leave a
// text bare when its characters allow it, and they don't agree on which do: "~" is bare in YAML
// only, while "+@%:,=" are bare in the shell only.
TEST(ConnectSnippets, QuotesPathsForJsonYamlAndTheShell) {
  // The text as it is, then what each of the three quoters must make of it.
  struct Case {
    const char* name;
    std::string text;
    std::string json;
    std::string yaml;
    std::string shell;
  };
  const Case cases[] = {
      {"plain path", "/usr/bin/torvik-mcp", "\"/usr/bin/torvik-mcp\"", "/usr/bin/torvik-mcp",
       "/usr/bin/torvik-mcp"},
      {"space", "/opt/my apps/torvik-mcp", "\"/opt/my apps/torvik-mcp\"", "\"/opt/my apps/torvik-mcp\"",
       "'/opt/my apps/torvik-mcp'"},
      {"quote, backslash and tab", "/a\"b\\c\td", "\"/a\\\"b\\\\c\\td\"", "\"/a\\\"b\\\\c\\td\"",
       "'/a\"b\\c\td'"},
      {"carriage return and line feed", "/a\rb\nc", "\"/a\\u000db\\nc\"", "\"/a\\u000db\\nc\"", "'/a\rb\nc'"},
      {"apostrophe", "/home/o'neil/torvik-mcp", "\"/home/o'neil/torvik-mcp\"", "\"/home/o'neil/torvik-mcp\"",
       "'/home/o'\\''neil/torvik-mcp'"},
      {"letters of other scripts stay bare", "/home/j\u00FCrgen/\u30C4\u30FC\u30EB",
       "\"/home/j\u00FCrgen/\u30C4\u30FC\u30EB\"", "/home/j\u00FCrgen/\u30C4\u30FC\u30EB",
       "/home/j\u00FCrgen/\u30C4\u30FC\u30EB"},
      {"the shell's safe marks", "/a+b@c%d:e,f=g", "\"/a+b@c%d:e,f=g\"", "\"/a+b@c%d:e,f=g\"",
       "/a+b@c%d:e,f=g"},
      {"tilde is bare in YAML only", "~/bin/x", "\"~/bin/x\"", "~/bin/x", "'~/bin/x'"},
      {"dollar and backtick are quoted", "/a$HOME`id`", "\"/a$HOME`id`\"", "\"/a$HOME`id`\"",
       "'/a$HOME`id`'"},
      {"delete character is kept", "/a\x7F", "\"/a\x7F\"", "\"/a\x7F\"", "'/a\x7F'"},
      {"empty", "", "\"\"", "", "''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConnectSnippets::jsonString(c.text), c.json);
    // When YAML needs quotes it uses the very text that JSON gives, so in each row this is either
    // the JSON form or the bare text. The empty text stays empty here.
    EXPECT_EQ(ConnectSnippets::yamlString(c.text), c.yaml);
    // Nothing is escaped inside single quotes, so line breaks and dollar signs stay as they are.
    // An apostrophe has to close the quotes, stand escaped and open them again: o'neil becomes
    // o'\''neil. The empty text becomes '' because a bare one would vanish from the command line.
    EXPECT_EQ(ConnectSnippets::shellQuoted(c.text), c.shell);
  }
}

// Spells out the whole text for each format. None ends in a line feed. The space in the path shows
// who quotes it: the shell command in single quotes, the config formats in double quotes, and the
// note for yul not at all, since that path is given as a field's value.
TEST(ConnectSnippets, SnippetsAreExactForEveryFormat) {
  const std::string path = "/opt/tor vik/torvik-mcp";
  struct Case {
    Format format;
    std::string text;
  };
  const Case cases[] = {
      {Format::json, "{\n"
                     "  \"mcpServers\": {\n"
                     "    \"torvik\": {\n"
                     "      \"command\": \"/opt/tor vik/torvik-mcp\",\n"
                     "      \"args\": []\n"
                     "    }\n"
                     "  }\n"
                     "}"},
      {Format::claudeCommand, "claude mcp add --scope user torvik -- '/opt/tor vik/torvik-mcp'"},
      {Format::toml, "[mcp_servers.torvik]\n"
                     "command = \"/opt/tor vik/torvik-mcp\"\n"
                     "args = []"},
      {Format::gooseYAML, "extensions:\n"
                          "  torvik:\n"
                          "    enabled: true\n"
                          "    type: stdio\n"
                          "    name: torvik\n"
                          "    cmd: \"/opt/tor vik/torvik-mcp\"\n"
                          "    args: []\n"
                          "    envs: {}\n"
                          "    timeout: 60"},
      {Format::hermesYAML, "mcp_servers:\n"
                           "  torvik:\n"
                           "    command: \"/opt/tor vik/torvik-mcp\"\n"
                           "    args: []"},
      {Format::yulNote, "In yul, open its MCP settings and add a server:\n"
                        "Name: torvik\n"
                        "Type: stdio\n"
                        "Path: /opt/tor vik/torvik-mcp"},
  };
  for (const auto& c : cases) {
    // Puts the format's word for the copy button into a failure message, as the rows have no name
    // of their own.
    SCOPED_TRACE(ConnectSnippets::copyWord(c.format));
    EXPECT_EQ(ConnectSnippets::snippet(c.format, path), c.text);
  }
}

// The list holds both the agents with a config file and the targets without one, such as Cline and
// yul, which the Connect tab shows apart.
TEST(ConnectSnippets, TargetsWordTheirCopyButtons) {
  const auto& targets = ConnectSnippets::targets();
  // Has to stop the test when the size is wrong, because front() and back() below need a list that
  // isn't empty.
  ASSERT_EQ(targets.size(), 13u);
  EXPECT_EQ(targets.front().name, "Claude Code");
  EXPECT_EQ(targets.back().name, "Other agents");
  // Returns a copy. An unknown name is recorded as a failure and the first target handed back, so
  // the remaining checks still run.
  const auto find = [&](const std::string& name) {
    for (const auto& target : targets) {
      if (target.name == name) {
        return target;
      }
    }
    ADD_FAILURE() << name;
    return targets.front();
  };
  // The wording follows the target's format: JSON and YAML by name, the command as "Terminal
  // command" and yul's as "setup note".
  EXPECT_EQ(ConnectSnippets::copyHelp(find("Cline")), "Copy JSON for Cline");
  EXPECT_EQ(ConnectSnippets::copyHelp(find("yul")), "Copy setup note for yul");
  EXPECT_EQ(ConnectSnippets::copyHelp(find("Claude Code")), "Copy Terminal command for Claude Code");
  EXPECT_EQ(ConnectSnippets::copyHelp(find("Hermes")), "Copy YAML for Hermes");
  // The word in a row isn't always the one on the button: yul's row says where the text goes,
  // while its button says "setup note".
  EXPECT_EQ(ConnectSnippets::rowWord(Format::yulNote), "In yul's MCP settings");
  EXPECT_EQ(ConnectSnippets::rowWord(Format::toml), "TOML");
  // What lives under Application Support elsewhere lives under ~/.config here.
  EXPECT_EQ(find("Claude Desktop").destination, "~/.config/Claude/claude_desktop_config.json");
}

// One line per label, in the order in which the labels first appear, and the line for yul at the
// end even though no agent in the list has that name.
TEST(ConnectSnippets, AgentLinesGroupPathsByLabelAndListAgentsWithoutAFile) {
  const std::string home = "/home/me";
  // The second Cursor entry tests two rules. /home/meg only begins with the same letters as
  // /home/me and must not be shortened to "~", and its TOML shape must not change the note, which
  // comes from the first Cursor entry.
  const std::vector<KnownAgent> agents = {
      {"Code", "/home/me/.claude.json", ConfigShape::json},
      {"Cursor", "/home/me/.cursor/mcp.json", ConfigShape::json},
      {"Codex", "/home/me/.codex/config.toml", ConfigShape::mcpServersTOML},
      {"Cursor", "/home/meg/x.json", ConfigShape::mcpServersTOML},
      {"Goose", "/home/me/.config/goose/config.yaml", ConfigShape::gooseYAML},
      {"Hermes", "/home/me/.hermes/config.yaml", ConfigShape::mcpServersYAML},
      {"VS Code", "/home/me/.config/Code/User/mcp.json", ConfigShape::json},
      {"Grok Bot", "/home/me/.grokbot/settings.json", ConfigShape::grokBotSettings},
      {"Tinycast", "/home/me/Library/Preferences/t.plist", ConfigShape::tinycastDefaults},
      {"Grok Bot", "/home/me/.grokbot/other.json", ConfigShape::grokBotSettings},
  };
  // Both Cursor paths share a line, joined by "or". The two Grok Bot entries also give one line,
  // and it names no path, just like Tinycast's. Some labels are reworded on the way: Code becomes
  // Claude Code, and Codex becomes "Codex / ChatGPT desktop".
  EXPECT_EQ(ConnectSnippets::agentLines(agents, home),
            (std::vector<std::string>{
                "- Claude Code: ~/.claude.json (don't edit it by hand; use the claude command in step 3)",
                "- Cursor: ~/.cursor/mcp.json or /home/meg/x.json (JSON, \"mcpServers\")",
                "- Codex / ChatGPT desktop: ~/.codex/config.toml (TOML)",
                "- Goose: ~/.config/goose/config.yaml (YAML, Goose \"extensions\")",
                "- Hermes: ~/.hermes/config.yaml (YAML, \"mcp_servers\")",
                "- VS Code: ~/.config/Code/User/mcp.json (JSON, \"servers\")",
                "- Grok Bot: skip it; its servers run in xAI's cloud, not on this computer",
                "- Tinycast: no file; add torvik in its own MCP settings",
                "- yul: no file; it keeps its servers in its own settings",
            }));
  EXPECT_EQ(ConnectSnippets::agentLines({}, home),
            std::vector<std::string>{"- yul: no file; it keeps its servers in its own settings"});
  // With an empty home folder nothing is shortened and the path stays in full.
  EXPECT_EQ(ConnectSnippets::agentLines({{"Cursor", "/home/me/.cursor/mcp.json", ConfigShape::json}}, "")[0],
            "- Cursor: /home/me/.cursor/mcp.json (JSON, \"mcpServers\")");
}

// The label is looked at first and the shape only when the label has no note of its own: Code
// keeps its warning even with a TOML shape. The label "Any" has none, so those rows show what the
// shape alone gives.
TEST(ConnectSnippets, FormatNotesGoByLabelBeforeShape) {
  struct Case {
    const char* label;
    // With no shape at all the note falls back to the usual JSON one.
    std::optional<ConfigShape> shape;
    const char* note;
  };
  const Case cases[] = {
      {"Code", ConfigShape::mcpServersTOML, "don't edit it by hand; use the claude command in step 3"},
      {"VS Code", ConfigShape::json, "JSON, \"servers\""},
      {"OpenCode", ConfigShape::json, "JSON, \"mcp\""},
      {"Continue", ConfigShape::json, "JSON, only if it already has \"mcpServers\""},
      {"Any", ConfigShape::mcpServersTOML, "TOML"},
      {"Any", ConfigShape::gooseYAML, "YAML, Goose \"extensions\""},
      {"Any", ConfigShape::mcpServersYAML, "YAML, \"mcp_servers\""},
      {"Any", ConfigShape::jsonMCPServersOnly, "JSON, \"mcpServers\""},
      {"Any", std::nullopt, "JSON, \"mcpServers\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(ConnectSnippets::formatNote(c.label, c.shape), c.note);
  }
}

// The apostrophe in the path makes the forms differ: bare where it is plain text, inside double
// quotes for JSON and YAML, and split up as '\'' for the shell. Each place in the prompt must have
// the form that fits it.
TEST(ConnectSnippets, ThePromptFillsEveryPathFormAndKeepsTheFilesPermissions) {
  const std::string path = "/opt/o'k/torvik-mcp";
  const std::string prompt = ConnectSnippets::claudeSetupPrompt(
      path, {{"Code", "/home/me/.claude.json", ConfigShape::json}}, "/home/me");

  EXPECT_EQ(prompt.rfind(
                "Please connect torvik to the AI agents on this computer. torvik is a desktop tray app", 0),
            0u);
  EXPECT_NE(prompt.back(), '\n');
  // The markers in the prompt's text open with this character, so one that was left unfilled shows
  // up here. That works because this path has no such character in it.
  EXPECT_EQ(prompt.find("\u00AB"), std::string::npos) << "every marker is filled";
  EXPECT_NE(prompt.find("- command: /opt/o'k/torvik-mcp\n"), std::string::npos);
  // The line feed in the expected text shows that the command ends right after the path, with
  // nothing behind the closing quote.
  EXPECT_NE(prompt.find("claude mcp add --scope user torvik -- '/opt/o'\\''k/torvik-mcp'\n"),
            std::string::npos);
  EXPECT_NE(prompt.find("  \"torvik\": { \"command\": \"/opt/o'k/torvik-mcp\", \"args\": [] }\n"),
            std::string::npos);
  // YAML would leave a simple path bare; here the apostrophe forces the quotes.
  EXPECT_NE(prompt.find("      cmd: \"/opt/o'k/torvik-mcp\"\n"), std::string::npos);
  EXPECT_NE(prompt.find("(Name torvik, Type stdio, Path /opt/o'k/torvik-mcp)"), std::string::npos);
  // The helper stands at the end of a pipe that feeds it a tools/list request, so it is a shell
  // word again and needs the shell's form.
  EXPECT_NE(prompt.find("\"tools/list\"}' | '/opt/o'\\''k/torvik-mcp'\n"), std::string::npos);
  // The agent lines sit between the instruction and the paragraph on other configs.
  EXPECT_NE(
      prompt.find("skip any that doesn't exist.\n"
                  "- Claude Code: ~/.claude.json (don't edit it by hand; use the claude command in step 3)\n"
                  "- yul: no file; it keeps its servers in its own settings\n"
                  "Other MCP configs may exist too"),
      std::string::npos);
  // A config that holds keys is often the owner's alone: the backup and the new copy keep that.
  EXPECT_NE(prompt.find("copy it next to itself with cp -p, so that the copy keeps the file's permissions"),
            std::string::npos);
  // The --reference option belongs to GNU chmod and takes the mode from another file.
  EXPECT_NE(prompt.find("give the copy the same permissions as the file (chmod --reference=<file> <copy>)"),
            std::string::npos);
  EXPECT_NE(prompt.find("put the backup back with cp -p"), std::string::npos);
  // Neither macOS folders nor the word Mac may appear in the Linux wording.
  EXPECT_EQ(prompt.find("Library/"), std::string::npos);
  EXPECT_EQ(prompt.find("Mac"), std::string::npos);
}

// A value that was put in must not be searched for markers again. If it were, the json-path marker
// inside this path would be replaced by the quoted path, and the command line would name a file
// that isn't there.
TEST(ConnectSnippets, APathThatHoldsAMarkerIsPutInAsItIs) {
  const std::string path = "/x/\u00ABjson-path\u00BB/torvik-mcp";
  const std::string prompt = ConnectSnippets::claudeSetupPrompt(path, {}, "/home/me");
  EXPECT_NE(prompt.find("- command: /x/\u00ABjson-path\u00BB/torvik-mcp\n"), std::string::npos);
}

} // namespace
} // namespace torvik::connect_snippets_test

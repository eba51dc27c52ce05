// The agents the helper can be connected to: where their config lives here, whether it holds
// the torvik entry, and the exact text that adds it.
#include "settings/AgentHost.h"

#include "settings/ConnectSnippets.h"
#include "support/TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::agent_host_test {
namespace {

using Entry = AgentHost::Entry;

// Looks a host up by id and throws on an unknown one, so a mistyped id in a test table ends that
// test with the id in the message instead of dereferencing a null pointer.
const AgentHost& agentHostNamed(const std::string& id) {
  const AgentHost* host = AgentHost::withID(id);
  if (host == nullptr) {
    throw std::runtime_error("no host " + id);
  }
  return *host;
}

// The order of the table counts as well as its size: the first and last ids are fixed here, and
// the Connect tab's copy test takes the cursor host as all()[2]. A new agent changes the 13 here
// and the row count expected in ConnectPaneTest.cpp.
TEST(AgentHost, TheTableListsThirteenAgentsWithLinuxPaths) {
  const auto& all = AgentHost::all();
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all.front().id, "claude-code");
  EXPECT_EQ(all.back().id, "minimax");
  // Cline has a copy button among the connect targets but no entry in this table, so the lookup by
  // id must give null for it.
  EXPECT_EQ(AgentHost::withID("cline"), nullptr);
  const test::TempHome home;
  const Paths paths = home.paths();
  struct Case {
    const char* id;
    const char* file;
  };
  const Case cases[] = {
      {"claude-code", ".claude.json"},
      {"claude-desktop", ".config/Claude/claude_desktop_config.json"},
      {"vscode", ".config/Code/User/mcp.json"},
      {"codex", ".codex/config.toml"},
      {"opencode", ".config/opencode/opencode.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The temporary home is still empty here, so these are the paths a host names before any of
    // its files exist. They must start from the Paths passed in, not from the home of the user who
    // runs the test.
    EXPECT_EQ(agentHostNamed(c.id).fileURL(paths), home.path() / c.file);
  }
  for (const AgentHost& host : all) {
    for (const auto& marker : host.detect) {
      // Both folders belong to macOS. The search covers the whole marker, so such a path is also
      // found in the middle of a longer value.
      EXPECT_EQ(marker.value.find("/Applications/"), std::string::npos) << host.id;
      EXPECT_EQ(marker.value.find("/opt/homebrew/"), std::string::npos) << host.id;
    }
  }
}

// The three checks share one home and build on each other: with neither file the .json path is
// named, with the .jsonc file alone that one is, and once both exist .json wins again. The same
// host object gives all three answers, so the choice is made from the disk on each call.
TEST(AgentHost, OpenCodeFallsBackToItsJsoncFileOnlyWhenItIsTheOneThere) {
  const AgentHost& opencode = agentHostNamed("opencode");
  const test::TempHome home;
  EXPECT_EQ(opencode.fileURL(home.paths()), home.path() / ".config/opencode/opencode.json");
  home.write(".config/opencode/opencode.jsonc", "{}");
  EXPECT_EQ(opencode.fileURL(home.paths()), home.path() / ".config/opencode/opencode.jsonc");
  home.write(".config/opencode/opencode.json", "{}");
  EXPECT_EQ(opencode.fileURL(home.paths()), home.path() / ".config/opencode/opencode.json");
}

// Feeds config text straight to entryIn, without a file. A JSON entry is on unless a real boolean
// switches it off, so "enabled":"false" as text stays on. Goose and Hermes differ on odd words:
// for Goose a plain value other than true means off ("yes" is off), while for Hermes only a word
// of refusal does ("maybe" is on, "n" and "  No " are off). Text that is broken or has the wrong
// shape is absent, not an error.
TEST(AgentHost, ReadsWhetherTheFileHoldsTheEntryAndWhetherItIsOn) {
  // The host's id decides how the text is read: the same servers under "mcpServers" count for
  // cursor and are ignored for vscode.
  struct Case {
    const char* name;
    const char* host;
    std::string text;
    Entry entry;
  };
  const Case cases[] = {
      {"claude code user entry", "claude-code", R"({"mcpServers":{"torvik":{"command":"x"}}})", Entry::on},
      {"claude code project entry", "claude-code",
       R"({"mcpServers":{},"projects":{"/p":{"mcpServers":{"other":{}}},"/q":{"mcpServers":{"torvik":{}}}}})",
       Entry::on},
      {"claude code project entry switched off", "claude-code",
       R"({"projects":{"/q":{"mcpServers":{"torvik":{"disabled":true}}}}})", Entry::off},
      {"projects only count for claude code", "cursor", R"({"projects":{"/q":{"mcpServers":{"torvik":{}}}}})",
       Entry::absent},
      {"comments and trailing comma, enabled false", "cursor",
       "{\n  // mine\n  \"mcpServers\": {\"torvik\": {\"command\": \"x\", \"enabled\": false,},},\n}",
       Entry::off},
      {"enabled as text is no switch", "cursor", R"({"mcpServers":{"torvik":{"enabled":"false"}}})",
       Entry::on},
      {"an entry that is no object counts as empty", "cursor", R"({"mcpServers":{"torvik":true}})",
       Entry::on},
      {"other servers only", "cursor", R"({"mcpServers":{"github":{}}})", Entry::absent},
      {"servers not an object", "cursor", R"({"mcpServers":["torvik"]})", Entry::absent},
      {"root not an object", "cursor", R"([{"mcpServers":{"torvik":{}}}])", Entry::absent},
      {"half written", "cursor", R"({"mcpServers":{"torvik":{"command":)", Entry::absent},
      {"vs code reads servers", "vscode", R"({"servers":{"torvik":{"type":"stdio"}}})", Entry::on},
      {"vs code ignores mcpServers", "vscode", R"({"mcpServers":{"torvik":{}}})", Entry::absent},
      {"opencode switched off", "opencode", R"({"mcp":{"torvik":{"type":"local","enabled":false}}})",
       Entry::off},
      {"codex on", "codex", "[mcp_servers.torvik]\ncommand = \"x\"\n", Entry::on},
      {"codex switched off", "codex", "[mcp_servers.torvik]\ncommand = \"x\"\nenabled = false\n", Entry::off},
      {"codex header only in a comment", "codex",
       "# [mcp_servers.torvik]\n[mcp_servers.other]\ncommand = \"y\"\n", Entry::off},
      {"codex without the header", "codex", "[mcp_servers.other]\ncommand = \"y\"\n", Entry::absent},
      {"goose without enabled", "goose", "extensions:\n  torvik:\n    cmd: x\n", Entry::on},
      {"goose true in capitals", "goose", "extensions:\n  torvik:\n    enabled: TRUE\n", Entry::on},
      {"goose yes is not true", "goose", "extensions:\n  torvik:\n    enabled: yes\n", Entry::off},
      {"goose enabled as a list counts as none", "goose",
       "extensions:\n  torvik:\n    enabled:\n      - false\n", Entry::on},
      {"goose other section", "goose", "mcp_servers:\n  torvik:\n    cmd: x\n", Entry::absent},
      {"hermes No with spaces", "hermes", "mcp_servers:\n  torvik:\n    enabled: \"  No \"\n", Entry::off},
      {"hermes any other word", "hermes", "mcp_servers:\n  torvik:\n    enabled: maybe\n", Entry::on},
      {"hermes n", "hermes", "mcp_servers:\n  torvik:\n    command: x\n    enabled: n\n", Entry::off},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, since every row fails at the same line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(agentHostNamed(c.host).entryIn(c.text), c.entry);
  }
}

// Goes through entry(), which finds and reads the file itself. Each step puts another kind of
// thing at the same path, so the order of removing and creating matters.
TEST(AgentHost, AFileThatCannotBeReadAsTextIsAbsentWithoutBlocking) {
  const AgentHost& cursor = agentHostNamed("cursor");
  const test::TempHome home;
  const std::filesystem::path file = home.path() / ".cursor/mcp.json";
  // A text that reads as on, so that an absent further down comes from the state of the file and
  // not from its words.
  const std::string holdsEntry = R"({"mcpServers":{"torvik":{}}})";

  EXPECT_EQ(cursor.entry(home.paths()), Entry::absent) << "missing";

  home.write(".cursor/mcp.json", holdsEntry);
  // The control for the steps below: this path and this text do give on.
  EXPECT_EQ(cursor.entry(home.paths()), Entry::on);

  // 0xC3 opens a two-byte UTF-8 character and needs a byte from 0x80 to 0xBF after it, but 0x28 is
  // a plain "(". The JSON around it does hold the entry, so only the encoding can make it absent.
  home.write(".cursor/mcp.json", "{\"mcpServers\":{\"torvik\":{\"note\":\"\xC3\x28\"}}}");
  EXPECT_EQ(cursor.entry(home.paths()), Entry::absent) << "not UTF-8";

  std::filesystem::remove(file);
  // The path must be free first, as a directory can't be created over a regular file.
  std::filesystem::create_directory(file);
  EXPECT_EQ(cursor.entry(home.paths()), Entry::absent) << "a folder";
  std::filesystem::remove(file);

  // A FIFO nobody writes to would block a plain read for ever.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(cursor.entry(home.paths()), Entry::absent) << "a FIFO";
  std::filesystem::remove(file);

  // Larger than discovery reads: the file is sparse, so this costs no disk.
  home.write(".cursor/mcp.json", holdsEntry);
  // Grows the file to 68,157,440 bytes; what lies past the JSON reads as zeros.
  std::filesystem::resize_file(file, 65LL * 1024 * 1024);
  EXPECT_EQ(cursor.entry(home.paths()), Entry::absent) << "huge";
}

// The helper's path has a space in it, so each format has to show its quoting: single quotes in
// the shell command, double quotes in the config texts.
TEST(AgentHost, SetupTextsAreExactForEveryFormat) {
  const std::string helper = "/opt/tor vik/torvik-mcp";
  // One quoted form serves the JSON, TOML and YAML rows, because a double-quoted string without
  // escapes is written alike in all three.
  const std::string json = "\"/opt/tor vik/torvik-mcp\"";
  struct Case {
    const char* id;
    std::string text;
  };
  const Case cases[] = {
      {"claude-code", "claude mcp add --scope user torvik -- '/opt/tor vik/torvik-mcp'"},
      {"claude-desktop", ConnectSnippets::snippet(ConnectSnippets::Format::json, helper)},
      {"windsurf", ConnectSnippets::snippet(ConnectSnippets::Format::json, helper)},
      {"vscode", "{\n  \"servers\": {\n    \"torvik\": {\n      \"type\": \"stdio\",\n      \"command\": " +
                     json + ",\n      \"args\": []\n    }\n  }\n}"},
      {"opencode", "{\n  \"mcp\": {\n    \"torvik\": {\n      \"type\": \"local\",\n      \"command\": [" +
                       json + "],\n      \"enabled\": true\n    }\n  }\n}"},
      {"codex", "[mcp_servers.torvik]\ncommand = " + json + "\nargs = []"},
      {"grok", "[mcp_servers.torvik]\ncommand = " + json + "\nargs = []\nenabled = true"},
      {"goose", ConnectSnippets::snippet(ConnectSnippets::Format::gooseYAML, helper)},
      {"hermes", "mcp_servers:\n  torvik:\n    command: " + json + "\n    args: []"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(agentHostNamed(c.id).setup(helper), c.text);
  }
  // The claude-desktop and windsurf rows compare setup() with snippet(), which would still agree
  // if the snippet itself changed. This spells the JSON text out once so that such a change shows.
  EXPECT_EQ(ConnectSnippets::snippet(ConnectSnippets::Format::json, helper),
            "{\n  \"mcpServers\": {\n    \"torvik\": {\n      \"command\": " + json +
                ",\n      \"args\": []\n    }\n  }\n}");
}

// Ties the writer to the reader: what setup() tells the user to paste must be found by entryIn()
// of the same host. A host whose two sides disagree on the section name, say "servers" against
// "mcpServers", fails here.
TEST(AgentHost, EverySetupTextReadsBackAsTheEntryItAdds) {
  const std::string helper = "/usr/lib/torvik/torvik-mcp";
  for (const AgentHost& host : AgentHost::all()) {
    // Claude Code's setup text is a shell command, not the content of a config file, so there is
    // nothing for entryIn() to read back.
    if (std::holds_alternative<AgentHost::ClaudeCode>(host.format)) {
      continue;
    }
    SCOPED_TRACE(host.id);
    EXPECT_EQ(host.entryIn(host.setup(helper)), Entry::on);
  }
}

} // namespace
} // namespace torvik::agent_host_test

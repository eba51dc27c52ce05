// The span editor on real-world files: Claude Code's ~/.claude.json with projects, VS Code
// settings with comments and trailing commas, CRLF, tabs with a byte-order mark, nesting at the
// depth limit. Each edit must change only bytes inside the edited container and give exactly the
// intended value.
#include "discovery/JSONC.h"
#include "platform/Json.h"
#include "support/TempHome.h"
#include "switches/JSONSpanEditor.h"

#include <functional>
#include <gtest/gtest.h>

namespace torvik::json_span_editor_layout_test {
namespace {

using JSONSpanEditor::Path;
using nlohmann::json;

// Reads the text without the span editor's own reader: the mark is cut off by hand,
// JSONC::plainJSON turns the rest into plain JSON and Json::parse reads that. A mistake in the
// editor's parser therefore cannot hide itself in the comparison. Text that does not parse is
// recorded as a failure but yields a null value, so the caller runs on.
json parsed(const std::string& text) {
  const std::string plain = JSONC::plainJSON(text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text);
  const auto value = Json::parse(plain);
  EXPECT_TRUE(value) << text;
  return value.value_or(json());
}

// Turns a position counted in code points into a byte offset. UTF-8 continuation bytes have the
// bit pattern 10xxxxxx and are skipped; the short-circuit means that seen rises only on a byte
// that begins a code point. In "é{" code point 1 is byte 2. A position at or past the end gives
// text.size(), which a container ending with the text needs.
std::size_t byteOffset(const std::string& text, std::size_t codePoint) {
  std::size_t seen = 0;
  for (std::size_t byte = 0; byte < text.size(); ++byte) {
    if ((static_cast<unsigned char>(text[byte]) & 0xC0) != 0x80 && seen++ == codePoint) {
      return byte;
    }
  }
  return text.size();
}

// Appends each key as one token. Keys such as "/home/user/code/p1" contain slashes, which a
// pointer parsed from a joined string would take as separators.
json::json_pointer pointer(const Path& path) {
  json::json_pointer p;
  for (const auto& key : path) {
    p /= key;
  }
  return p;
}

// One edit in two forms: edit works on the file's text, intended makes the same change on the
// parsed value. The two must be kept in step by hand when a case changes.
struct Case {
  const char* name;
  const char* fixture;
  Path container; ///< the object or array the edit works in
  std::function<JSONSpanEditor::Edited(const std::string&)> edit;
  std::function<void(json&)> intended;
};

// Adapts removeMember, which also returns the removed value, to the text-only result that a case
// expects, and passes its error on. Path and key are captured by copy because the function runs
// after this call has returned.
std::function<JSONSpanEditor::Edited(const std::string&)> removing(Path path, std::string key) {
  return [path, key](const std::string& text) -> JSONSpanEditor::Edited {
    auto removed = JSONSpanEditor::removeMember(text, path, key);
    return removed ? JSONSpanEditor::Edited(removed->text) : Unexpected(removed.error());
  };
}

// The counterpart of removing on the parsed value. The path must lead to an object, since erasing
// a key from another kind of value throws.
std::function<void(json&)> erasing(Path path, std::string key) {
  return [path, key](json& value) { value[pointer(path)].erase(key); };
}

// Runs each edit on its fixture and checks it twice: the parsed result must equal the intended
// value, and the bytes before and after the container must be the old ones. The first check alone
// would miss lost comments or changed layout outside the container; the second alone would miss a
// wrong edit inside it.
TEST(JSONSpanEditorLayout, EditsRealFilesOnlyInsideTheEditedContainer) {
  const Path project{"projects", "/home/user/code/p1", "mcpServers"};
  const Path vscode{"mcp", "servers"};
  const std::vector<Case> cases = {
      {"claude: remove a project's server", "switches/claude-projects.json", project,
       removing(project, "postgres"), erasing(project, "postgres")},
      {"claude: add a server to an empty project",
       "switches/claude-projects.json",
       {"projects", "/home/user/code/p0", "mcpServers"},
       [](const std::string& t) {
         return JSONSpanEditor::insertMember(t, {"projects", "/home/user/code/p0", "mcpServers"}, "docs",
                                             "{\"command\": \"x\"}");
       },
       [](json& v) {
         v["projects"]["/home/user/code/p0"]["mcpServers"]["docs"] = {{"command", "x"}};
       }},
      {"claude: switch a project's server off",
       "switches/claude-projects.json",
       {"projects", "/home/user/code/p1", "disabledMcpServers"},
       [](const std::string& t) {
         return JSONSpanEditor::appendElement(t, {"projects", "/home/user/code/p1", "disabledMcpServers"},
                                              "\"postgres\"");
       },
       [](json& v) { v["projects"]["/home/user/code/p1"]["disabledMcpServers"].push_back("postgres"); }},
      {"claude fixture: park a user server",
       "formats/claude-user.json",
       {"mcpServers"},
       removing({"mcpServers"}, "github"),
       erasing({"mcpServers"}, "github")},
      {"vscode: remove a server after a comment line", "switches/vscode-settings.jsonc", vscode,
       removing(vscode, "fetch"), erasing(vscode, "fetch")},
      {"vscode: remove the last server, brace on its line", "switches/vscode-settings.jsonc", vscode,
       removing(vscode, "time"), erasing(vscode, "time")},
      {"vscode: put a server back in its place", "switches/vscode-settings.jsonc", vscode,
       [&](const std::string& t) {
         // Names both neighbours, so the server goes between memory and fetch. The value
         // comparison cannot see that place, because nlohmann::json keeps object members sorted by
         // key.
         return JSONSpanEditor::insertMember(t, vscode, "git", "{\"command\": \"uvx\"}", "memory", "fetch");
       },
       [&](json& v) {
         v[pointer(vscode)]["git"] = {{"command", "uvx"}};
       }},
      {"vscode fixture: flag a server",
       "formats/vscode-mcp.jsonc",
       {"servers", "memory"},
       [](const std::string& t) {
         return JSONSpanEditor::setMember(t, {"servers", "memory"}, "disabled", "true");
       },
       [](json& v) { v["servers"]["memory"]["disabled"] = true; }},
      {"CRLF: deny a server",
       "switches/crlf-claude-desktop.json",
       {"deniedMcpServers"},
       [](const std::string& t) {
         return JSONSpanEditor::appendElement(t, {"deniedMcpServers"}, "{ \"serverName\": \"sqlite\" }");
       },
       [](json& v) {
         v["deniedMcpServers"].push_back({{"serverName", "sqlite"}});
       }},
      {"CRLF: remove a server after a comment",
       "switches/crlf-claude-desktop.json",
       {"mcpServers"},
       removing({"mcpServers"}, "sqlite"),
       erasing({"mcpServers"}, "sqlite")},
      {"BOM and tabs: park in the file",
       "switches/bom-tabs-cursor.json",
       {"_torvik_disabled"},
       [](const std::string& t) {
         return JSONSpanEditor::insertMember(t, {"_torvik_disabled"}, "docs", "{\"command\": \"node\"}");
       },
       [](json& v) {
         v["_torvik_disabled"]["docs"] = {{"command", "node"}};
       }},
      {"nesting at the limit",
       "switches/deep-nesting.json",
       {"mcpServers"},
       [](const std::string& t) {
         return JSONSpanEditor::setMember(t, {"mcpServers", "a"}, "command", "\"y\"");
       },
       [](json& v) { v["mcpServers"]["a"]["command"] = "y"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = test::fixture(c.fixture);
    const auto root = JSONSpanEditor::parse(before);
    ASSERT_TRUE(root);
    // Points into root, so root has to live as long as the container's offsets are used.
    const JSONSpan* container = root->value(c.container);
    ASSERT_TRUE(container);
    const auto after = c.edit(before);
    ASSERT_TRUE(after);
    json intended = parsed(before);
    c.intended(intended);
    EXPECT_EQ(parsed(*after), intended) << *after;
    EXPECT_TRUE(JSONSpanEditor::parse(*after)) << *after;
    // Spans count code points while substr counts bytes, so both ends are converted. Without this,
    // a non-ASCII character ahead of the container would shift the compared ranges.
    const std::size_t from = byteOffset(before, container->start);
    const std::size_t to = byteOffset(before, container->end);
    EXPECT_EQ(after->substr(0, from), before.substr(0, from));
    // The edit changes the length of the text, so the tail is found from the end. With 100 bytes
    // before the edit and a container ending at byte 80, the last 20 bytes must match.
    EXPECT_EQ(after->substr(after->size() - (before.size() - to)), before.substr(to));
  }
}

TEST(JSONSpanEditorLayout, RemovingTheLastServerKeepsTheCommentsAroundIt) {
  const std::string before = test::fixture("switches/vscode-settings.jsonc");
  const auto removed = JSONSpanEditor::removeMember(before, {"mcp", "servers"}, "time");
  ASSERT_TRUE(removed);
  std::string expected = before;
  // The comma after fetch goes, because no member follows it any more, while its note stays. The
  // closing brace shared the removed line, so it needs a line of its own or the note would swallow
  // it.
  const std::string old = "\"fetch\": { \"type\": \"http\", \"url\": \"https://example.com/mcp\" }, // note\n"
                          "      \"time\": {\"command\": \"uvx\", \"args\": [\"mcp-server-time\"]}},";
  const std::string now =
      "\"fetch\": { \"type\": \"http\", \"url\": \"https://example.com/mcp\" } // note\n},";
  // If the fixture no longer contains the old stretch, find returns npos and replace throws, so
  // the test cannot pass against an unchanged expectation.
  expected.replace(expected.find(old), old.size(), now);
  EXPECT_EQ(removed->text, expected);
  // The removed value comes back exactly as it was written.
  EXPECT_EQ(removed->valueText, "{\"command\": \"uvx\", \"args\": [\"mcp-server-time\"]}");
}

} // namespace
} // namespace torvik::json_span_editor_layout_test

/*
 * Feeds TOML texts to the MCP server reader and compares the JSON entries it gathers, mostly
 * through one helper that folds the name and entry pairs into an object. The tables of cases pin
 * which keys make up an entry, how repeated, dotted and nested spellings merge, and how references
 * to environment variables and the switched-off marker are put in. Broken text is part of the
 * contract: the reader keeps what it can read and drops the rest instead of failing. The smaller
 * text helpers, the discovery entries, two config fixtures and oversized input are tested at the
 * end.
 */
#include "formats/MCPServersTOML.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <string>

namespace torvik::mcp_servers_toml_test {
namespace {

using nlohmann::json;

// Taken from the code under test, so the expectations follow the marker if its key changes.
const std::string kOff(offMarkerKey);

// Puts the pairs into one object keyed by server name, so the order in which the reader returns
// them is not tested. With includingOff set to false, switched-off servers are left out instead of
// marked.
json table(std::string_view toml, bool includingOff = true) {
  json out = json::object();
  for (const auto& [name, entry] : MCPServersTOML::servers(toml, includingOff)) {
    out[name] = entry;
  }
  return out;
}

TEST(MCPServersTOML, ReadsCommandsUrlsAndTypes) {
  struct Case {
    const char* name;
    const char* toml;
    json expected;
  };
  const std::vector<Case> cases = {
      {"comment after quoted value",
       "[mcp_servers.a]\ncommand = \"npx\" # note",
       {{"a", {{"command", "npx"}}}}},
      {"hash inside double quotes", "[mcp_servers.a]\ncommand = \"a#b\"", {{"a", {{"command", "a#b"}}}}},
      {"hash inside apostrophes", "[mcp_servers.a]\ncommand = 'a#b'", {{"a", {{"command", "a#b"}}}}},
      {"later line wins",
       "[mcp_servers.a]\nurl = \"x\"\nurl = \"y\"\ntype = http",
       {{"a", {{"url", "y"}, {"type", "http"}}}}},
      {"a key is the same in every spelling",
       "[mcp_servers.a]\n\"command\" = \"x\"\n'url' = \"u\"\n\"ty\\u0070e\" = http",
       {{"a", {{"command", "x"}, {"url", "u"}, {"type", "http"}}}}},
      {"spaced header with quoted name",
       "[ mcp_servers . \"my server\" ]\ncommand = \"x\"",
       {{"my server", {{"command", "x"}}}}},
      {"server without keys", "[mcp_servers.a]", {{"a", json::object()}}},
      {"second header continues the entry",
       "[mcp_servers.a]\ncommand = \"x\"\n[other]\n[mcp_servers.a]\nurl = \"u\"",
       {{"a", {{"command", "x"}, {"url", "u"}}}}},
      {"bare section, long paths and table arrays ignored",
       "[mcp_servers]\ncommand = \"x\"\n[mcp_servers.a.b.c]\nk = \"v\"\n[[mcp_servers.b]]\ncommand = \"y\"",
       json::object()},
      {"keys after a table array are ignored",
       "[mcp_servers.a]\n[[x]]\ncommand = \"y\"",
       {{"a", json::object()}}},
      {"line without equals", "[mcp_servers.a]\njunk\ncommand = \"x\"", {{"a", {{"command", "x"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table(c.toml), c.expected);
  }
}

// A dotted key goes on from the table it stands in, as every TOML reader (Codex's included) reads
// it, in every spelling of its parts.
TEST(MCPServersTOML, ReadsDottedKeysAsTablesOfTheirParts) {
  struct Case {
    const char* name;
    const char* toml;
    json expected;
  };
  // The path of a key is its header's parts followed by its own. Under [mcp_servers], docs.env.K
  // sets K in the env of docs; at the top of the file the key has to spell out mcp_servers itself;
  // under [other], mcp_servers.x.url is a path inside other and gives no server. Keys that are too
  // deep are dropped without creating an entry, so b is missing while a, which has its own header,
  // stays as an empty object. A later key replaces an inline one: env.A ends as "3".
  const std::vector<Case> cases = {
      {"a variable", "[mcp_servers.a]\nenv.FOO = \"1\"", {{"a", {{"env", {{"FOO", "1"}}}}}}},
      {"quoted parts and spaces around the dots",
       "[mcp_servers.a]\nenv . \"FOO\" = \"1\"\n\"env\".'B.R' = '2'\n 'env'\t.\tBAZ = \"3\"",
       {{"a", {{"env", {{"FOO", "1"}, {"B.R", "2"}, {"BAZ", "3"}}}}}}},
      {"headers written out and from the environment",
       "[mcp_servers.a]\nurl = \"u\"\nhttp_headers.X-Lit = \"v\"\nheaders.\"X-Two\" = \"w\"\n"
       "env_http_headers.\"X-Api-Key\" = \"API_KEY_VAR\"",
       {{"a",
         {{"url", "u"}, {"headers", {{"X-Lit", "v"}, {"X-Two", "w"}, {"X-Api-Key", "${API_KEY_VAR}"}}}}}}},
      {"a server's keys under the servers' table",
       "[mcp_servers]\ndocs.command = \"npx\"\ndocs.args = [\"-y\"]\ndocs.env.K = \"v\"\ndocs.enabled = "
       "false",
       {{"docs", {{"command", "npx"}, {"args", {"-y"}}, {"env", {{"K", "v"}}}, {kOff, true}}}}},
      {"a server's keys at the top of the file",
       "mcp_servers.docs.url = \"u\"\n\"mcp_servers\".\"my docs\".type = "
       "\"http\"\n[other]\nmcp_servers.x.url = \"no\"",
       {{"docs", {{"url", "u"}}}, {"my docs", {{"type", "http"}}}}},
      {"an array over lines",
       "[mcp_servers]\ndocs.args = [\n  \"-y\",\n  \"pkg\",\n]\ndocs.command = \"npx\"",
       {{"docs", {{"args", {"-y", "pkg"}}, {"command", "npx"}}}}},
      {"a sub-table's keys", "[mcp_servers.a.env]\nFOO = \"1\"", {{"a", {{"env", {{"FOO", "1"}}}}}}},
      {"keys deeper than a map's are no part of an entry",
       "[mcp_servers.a]\nenv.A.B = \"1\"\nother.K = \"2\"\n[mcp_servers.b.env]\nA.B = \"3\"",
       {{"a", json::object()}}},
      {"keys under a table array belong to it",
       "[[profiles]]\nmcp_servers.a.command = \"y\"\n[mcp_servers.b]\ncommand = \"z\"",
       {{"b", {{"command", "z"}}}}},
      {"keys under a header that does not read belong nowhere",
       "[mcp_servers.\"a]\nmcp_servers.b.command = \"y\"", json::object()},
      // TOML refuses a table written both inline and with dotted keys, and Codex then reads no
      // server at all; the reader, which never fails, gathers both as it gathers a table and its
      // sub-table, and a switch of such a file is refused by its strict check.
      {"a table written both ways",
       "[mcp_servers.a]\nenv = { A = \"1\" }\nenv.B = \"2\"\nenv.A = \"3\"",
       {{"a", {{"env", {{"A", "3"}, {"B", "2"}}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table(c.toml), c.expected);
  }
}

TEST(MCPServersTOML, ReadsArraysOnOneLineAndOverSeveral) {
  // Only the strings of an array are kept; the number 2 and true are dropped, not turned into
  // text.
  EXPECT_EQ(table("[mcp_servers.a]\nargs = [\"a\", 2, true, 'b']")["a"]["args"], json({"a", "b"}));
  // A single string stands for a list of one.
  EXPECT_EQ(table("[mcp_servers.a]\nargs = \"x\"")["a"]["args"], json({"x"}));
  EXPECT_EQ(
      table("[mcp_servers.a]\nargs = [\n  \"-y\",\n  \"pkg\", # the package\n]\ncommand = \"npx\"")["a"],
      json({{"args", {"-y", "pkg"}}, {"command", "npx"}}));
  // Any key may run over lines, and a header inside an open array is array text.
  EXPECT_EQ(table("[mcp_servers.a]\nextra = [\n\"x\"\n]")["a"]["extra"], json({"x"}));
  // The array never closes, so it runs to the end of the text and collects "y" from what looks
  // like another server's command. No entry b may appear.
  EXPECT_EQ(table("[mcp_servers.a]\nargs = [\n\"x\",\n[mcp_servers.b]\ncommand = \"y\""),
            json({{"a", {{"args", {"x", "y"}}}}}));
  // Single-line arrays of other keys are ignored.
  EXPECT_EQ(table("[mcp_servers.a]\nextra = [\"x\"]")["a"], json::object());
}

TEST(MCPServersTOML, ReadsEnvironmentAndHeaders) {
  // Unlike in args, numbers and booleans in env become text: 8080 reads as "8080" and true as
  // "true". The sub-table adds to the inline table and wins where both set a name, so A ends as
  // "3". The quoted X.Y is one name, not a path.
  const json env = table("[mcp_servers.a]\nenv = { A = \"1\", PORT = 8080, DEBUG = true }\n"
                         "[mcp_servers.a.env]\nB = \"2\"\n\"X.Y\" = 'z'\nA = \"3\"");
  EXPECT_EQ(env["a"]["env"],
            json({{"A", "3"}, {"B", "2"}, {"PORT", "8080"}, {"DEBUG", "true"}, {"X.Y", "z"}}));
  // Both forms of http_headers end up under headers. The sub-table other is not a map the reader
  // knows, so it leaves no trace in the entry.
  const json headers = table("[mcp_servers.a]\nhttp_headers = { \"Authorization\" = \"Bearer t\" }\n"
                             "[mcp_servers.a.http_headers]\nX-Key = \"k\"\n[mcp_servers.a.other]\nQ = \"q\"");
  EXPECT_EQ(headers["a"], json({{"headers", {{"Authorization", "Bearer t"}, {"X-Key", "k"}}}}));
  // An inline table continued on later lines is read whole; its lines are no keys of the table.
  const json split = table("[mcp_servers.a]\nenv = { A = \"1\",\nenabled = \"2\" }");
  // Taken as a key of the server, enabled = "2" would have switched it off, since only a bare true
  // means on; here it has to be an ordinary variable.
  EXPECT_EQ(split["a"], json({{"env", {{"A", "1"}, {"enabled", "2"}}}}));
  // An env that is not an inline table is ignored.
  EXPECT_EQ(table("[mcp_servers.a]\nenv = \"x\"")["a"], json::object());
}

// Codex fills in a bearer token and headers from its environment: they read as references to the
// variables, which a check fills in as every other reference.
TEST(MCPServersTOML, ReadsHeadersFilledInFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* toml;
    json expected;
  };
  // Leaves the server's table open, so a case can go on with plain keys or start a sub-table with
  // its own header.
  const std::string head = "[mcp_servers.a]\nurl = \"https://docs.example/mcp\"\n";
  // Where several sources set one header, the bearer token wins over env_http_headers, which wins
  // over http_headers. The names are compared without regard to case and the winner's spelling is
  // kept: X-Tenant = "fixed" gives way to x-tenant. The place in the file does not matter, as the
  // token also replaces an Authorization from an earlier sub-table. A plain identifier is written
  // ${T}; a name with a dash or dot, or with a digit in front, needs the form ${env:2FA}.
  const std::vector<Case> cases = {
      {"bearer token", "bearer_token_env_var = \"DOCS_TOKEN\"", {{"Authorization", "Bearer ${DOCS_TOKEN}"}}},
      {"headers inline",
       "env_http_headers = { \"X-Tenant\" = \"DOCS_TENANT\", X-Region = 'REGION' }",
       {{"X-Tenant", "${DOCS_TENANT}"}, {"X-Region", "${REGION}"}}},
      {"headers as a table",
       "[mcp_servers.a.env_http_headers]\nX-Tenant = \"DOCS_TENANT\"",
       {{"X-Tenant", "${DOCS_TENANT}"}}},
      {"headers inline over lines",
       "env_http_headers = {\n  \"X-Tenant\" = \"DOCS_TENANT\",\n}",
       {{"X-Tenant", "${DOCS_TENANT}"}}},
      {"the token over a header written out, in any case",
       "http_headers = { authorization = \"Basic x\", X-Static = \"s\" }\nbearer_token_env_var = \"T\"",
       {{"Authorization", "Bearer ${T}"}, {"X-Static", "s"}}},
      {"the token after its table",
       "[mcp_servers.a.http_headers]\nAuthorization = \"Basic x\"\n"
       "[mcp_servers.a]\nbearer_token_env_var = \"T\"",
       {{"Authorization", "Bearer ${T}"}}},
      {"a header from the environment over one written out",
       "http_headers = { X-Tenant = \"fixed\" }\nenv_http_headers = { x-tenant = \"TENANT\" }",
       {{"x-tenant", "${TENANT}"}}},
      {"the token over an Authorization header from the environment",
       "env_http_headers = { Authorization = \"AUTH\" }\nbearer_token_env_var = \"T\"",
       {{"Authorization", "Bearer ${T}"}}},
      {"a name that is no identifier",
       "bearer_token_env_var = \"docs-token.v2\"",
       {{"Authorization", "Bearer ${env:docs-token.v2}"}}},
      {"a name that starts with a digit",
       "bearer_token_env_var = \"2FA\"",
       {{"Authorization", "Bearer ${env:2FA}"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json entry = table(head + c.toml)["a"];
    EXPECT_EQ(entry["headers"], c.expected);
    // Both source keys are used up by the headers and must not show up in the entry as well.
    EXPECT_FALSE(entry.contains("bearer_token_env_var"));
    EXPECT_FALSE(entry.contains("env_http_headers"));
  }
  // A variable that no reference can name sends nothing in its place.
  for (const char* name : {"", "A}B"}) {
    SCOPED_TRACE(name);
    // An empty name leaves nothing to refer to, and the brace in A}B would end the reference
    // early.
    const json entry = table(head + "bearer_token_env_var = \"" + name + "\"\nenv_http_headers = { X = \"" +
                             name + "\" }")["a"];
    // The whole entry is compared, so an empty headers object left behind would fail too.
    EXPECT_EQ(entry, json({{"url", "https://docs.example/mcp"}}));
  }
}

TEST(MCPServersTOML, SwitchedOffServersCarryTheMarkerOrAreLeftOut) {
  struct Case {
    const char* value;
    bool off;
  };
  // Only the bare word true keeps a server on. The quoted "true" is a string and 0 is a number, so
  // both switch it off.
  for (const Case& c : {Case{"false", true}, Case{"true", false}, Case{"\"true\"", true}, Case{"0", true}}) {
    SCOPED_TRACE(c.value);
    const std::string toml = std::string("[mcp_servers.a]\ncommand = \"x\"\nenabled = ") + c.value;
    const json with = table(toml, true);
    ASSERT_TRUE(with.contains("a"));
    EXPECT_EQ(with["a"].contains(kOff), c.off);
    // The same text without includingOff: a server that would carry the marker is now missing
    // altogether.
    EXPECT_EQ(table(toml, false).contains("a"), !c.off);
  }
  // No enabled line means on.
  EXPECT_FALSE(table("[mcp_servers.a]\ncommand = \"x\"")["a"].contains(kOff));
  EXPECT_EQ(table("[mcp_servers.a]\ncommand = \"x\"\nenabled = false", true)["a"][kOff], true);
}

TEST(MCPServersTOML, LinesInsideAValueAreNeverHeadersOrKeys) {
  struct Case {
    const char* name;
    const char* toml;
    json expected;
  };
  // Header-like and key-like lines inside strings and arrays must not end the table or switch the
  // server off; in the first case only the enabled = true after the closing brace counts. The line
  // break straight after opening triple quotes is dropped, while one before the closing quotes
  // stays. A backslash at the end of a line removes the break and the blanks that follow, but not
  // the space before it, which gives say "hi" [x].
  const std::vector<Case> cases = {
      {"basic string over lines in an inline table",
       "[mcp_servers.a]\nenv = { NOTE = \"\"\"\n[not a header]\nenabled = false\n\"\"\" }\nenabled = true\n"
       "command = \"x\"",
       {{"a", {{"env", {{"NOTE", "[not a header]\nenabled = false\n"}}}, {"command", "x"}}}}},
      {"literal string over lines",
       "[mcp_servers.a]\ncommand = '''\n[mcp_servers.b]\nenabled = false'''\nurl = \"u\"",
       {{"a", {{"command", "[mcp_servers.b]\nenabled = false"}, {"url", "u"}}}}},
      {"quotes and a line-ending backslash inside a basic string",
       "[mcp_servers.a]\ncommand = \"\"\"say \"hi\" \\\n   [x]\"\"\"\nenabled = false",
       {{"a", {{"command", "say \"hi\" [x]"}, {kOff, true}}}}},
      {"array over lines holding a header-like string",
       "[mcp_servers.a]\nargs = [\n  \"[mcp_servers.b]\",\n  '''\nx''',\n]\nenabled = false",
       {{"a", {{"args", {"[mcp_servers.b]", "x"}}, {kOff, true}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table(c.toml), c.expected);
  }
}

TEST(MCPServersTOML, LineEndsDoNotMatter) {
  const json expected = {{"a", {{"command", "x"}, {"args", {"y"}}}}};
  // The same text with CRLF and then with lone carriage returns, which also end a line, even
  // inside an open array.
  EXPECT_EQ(table("[mcp_servers.a]\r\ncommand = \"x\"\r\nargs = [\r\n\"y\"\r\n]\r\n"), expected);
  EXPECT_EQ(table("[mcp_servers.a]\rcommand = \"x\"\rargs = [\r\"y\"\r]\r"), expected);
}

TEST(MCPServersTOML, DecodesStrings) {
  struct Case {
    const char* value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {R"("\u0041b")", "Ab"},
      {R"("\uD800x")", "uD800x"},
      {R"("\U0001F600")", "\xF0\x9F\x98\x80"},
      {R"("\u12")", "u12"},
      {R"("\q\"\\")", "q\"\\"},
      {R"("a\tb\nc")", "a\tb\nc"},
      {R"('C:\path')", R"(C:\path)"},
      {R"("x" y)", "\"x\" y"},
      {R"("a"b")", "a"},
      {R"(')", "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(table(std::string("[mcp_servers.a]\ncommand = ") + c.value)["a"]["command"], c.expected);
  }
}

TEST(MCPServersTOML, TextHelpers) {
  // The cut is made right at the #, so the blank before it stays and callers have to trim.
  EXPECT_EQ(MCPServersTOML::stripComment("a = \"#x\" # c"), "a = \"#x\" ");
  EXPECT_EQ(MCPServersTOML::stripComment("a = 'C:\\' # c"), "a = 'C:\\' ");
  // In double quotes \" does not close the string, so the first # is still text.
  EXPECT_EQ(MCPServersTOML::stripComment("a = \"\\\"#\" # c"), "a = \"\\\"#\" ");
  // A quote that is never closed protects the rest of the line.
  EXPECT_EQ(MCPServersTOML::stripComment("a = \"open # no"), "a = \"open # no");
  // U+0301 is a combining accent: together with the # it forms one character that is no longer a
  // plain #.
  EXPECT_EQ(MCPServersTOML::stripComment("a = \"x\"#\u0301 not a comment"), "a = \"x\"#\u0301 not a comment");
  // Only square brackets outside quotes count. The quoted ] and the brace are passed over, which
  // leaves 2.
  EXPECT_EQ(MCPServersTOML::bracketDepth("[ \"]\" , [ {"), 2);
  // The depth may go below zero; it is not clamped.
  EXPECT_EQ(MCPServersTOML::bracketDepth("]]"), -2);
  // The number is skipped, the nested array is flattened into the outer one, and a last string
  // without a closing quote is still taken.
  EXPECT_EQ(MCPServersTOML::parseInlineArray("[\"a\", 1, 'b', [\"c\"], \"open"),
            (std::vector<std::string>{"a", "b", "c", "open"}));
  EXPECT_EQ(MCPServersTOML::splitKey("mcp_servers.\"my.server\""),
            (std::vector<std::string>{"mcp_servers", "my.server"}));
  // An empty part is kept, so a..b has three parts and cannot be mistaken for a.b.
  EXPECT_EQ(MCPServersTOML::splitKey("a..b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(MCPServersTOML::splitKey(" a . 'b c' "), (std::vector<std::string>{"a", "b c"}));
  // The = at index 2 is inside the quotes; the first one outside is at 6.
  EXPECT_EQ(MCPServersTOML::firstUnquotedIndex('=', "\"a=b\" = c"), 6u);
  EXPECT_EQ(MCPServersTOML::firstUnquotedIndex('=', "'a=b'"), std::nullopt);
  // The index counts bytes: é takes two in UTF-8 and the blank one, so the = is at 3.
  EXPECT_EQ(MCPServersTOML::firstUnquotedIndex('=', "\u00e9 = x"), 3u);
}

TEST(MCPServersTOML, ShapeEntriesListEveryServerOrNothing) {
  // Without a server the result is nullopt, not an empty list.
  EXPECT_EQ(MCPServersTOML::shapeEntries("model = \"x\"\n"), std::nullopt);
  const auto entries = MCPServersTOML::shapeEntries("[mcp_servers.a]\nenabled = false\n[mcp_servers.b]\n");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  for (const DiscoveredEntry& entry : *entries) {
    EXPECT_FALSE(entry.projectPath);
    // The switched-off server is listed too and carries the marker; b, which has no keys, is
    // listed without it.
    EXPECT_EQ(entry.entry.contains(kOff), entry.name == "a");
  }
}

TEST(MCPServersTOML, ReadsCodexAndGrokConfigs) {
  const json codex = table(test::fixture("formats/codex-config.toml"));
  EXPECT_EQ(codex["github"],
            json({{"command", "npx"},
                  {"args", {"-y", "@modelcontextprotocol/server-github"}},
                  {"env",
                   {{"GITHUB_PERSONAL_ACCESS_TOKEN", "ghp_example"}, {"HTTP.PROXY", "http://proxy:3128"}}}}));
  EXPECT_EQ(codex["figma"],
            json({{"url", "https://mcp.figma.com/mcp"}, {"headers", {{"X-Figma-Token", "figd_example"}}}}));
  // The last argument starts with a # inside its quotes, so it is lost if comments are cut without
  // regard to quotes.
  EXPECT_EQ(codex["sentry tools"]["args"], json({"mcp-server-sentry", "--auth-token", "#not-a-comment"}));
  EXPECT_EQ(codex["sentry tools"][kOff], true);
  // Catches a server that is read in addition to the three checked above.
  EXPECT_EQ(codex.size(), 3u);
  const json grok = table(test::fixture("formats/grok-config.toml"));
  EXPECT_EQ(grok["context7"]["env"], json({{"CONTEXT7_API_KEY", "ctx7_example"}}));
  EXPECT_EQ(grok["empty"], json::object());
}

TEST(MCPServersTOML, HostileTextStaysCheap) {
  std::string open = "[mcp_servers.a]\nargs = [";
  for (int i = 0; i < 20000; ++i) {
    // Each round adds one string and one more open bracket, so the array never closes and grows to
    // 20,000 lines. Scanning the whole value again for each new line would take quadratic time.
    open += "\"x\", [\n";
  }
  EXPECT_EQ(table(open)["a"]["args"].size(), 20000u);
  EXPECT_TRUE(table(std::string(100000, '[')).empty());
  // A string that never closes and holds nothing but backslashes; the server must be listed all
  // the same.
  EXPECT_TRUE(table(std::string("[mcp_servers.a]\ncommand = \"") + std::string(100000, '\\')).contains("a"));
}

} // namespace
} // namespace torvik::mcp_servers_toml_test

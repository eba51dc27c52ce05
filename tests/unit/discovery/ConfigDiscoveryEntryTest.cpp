/*
 * Checks how one server entry of an agent's config becomes a `ServerConfig`, or no record at all.
 * `parseEntry` picks the transport from the type and the endpoint, keeps the fields that belong to
 * it, turns the environment into text and takes off torvik's own filter wrapper, so that the real
 * command shows. The agent's label and the id prefix do more than name the entry: the label
 * decides whether a headers helper is kept, and both have a say in whether a wrapper is
 * recognised.
 */
#include "discovery/ConfigDiscovery.h"

#include <gtest/gtest.h>

namespace torvik::config_discovery_entry_test {
namespace {

using nlohmann::json;

// The tests create neither this folder nor the helper, so a wrapper has to be recognised from the
// text of its paths alone.
const std::filesystem::path kFilter = "/home/me/.local/share/torvik/filter";
const std::string kHelper = "/opt/torvik/torvik-mcp";

// The defaults describe a global entry of Cursor, an agent whose wrapper is taken off, with the
// filter folder known; a test passes only what it changes. The name is fixed, so with the default
// prefix the id is `reg:Cursor:global:srv`.
std::optional<ServerConfig> parse(const json& entry,
                                  const std::string& label = "Cursor",
                                  const std::string& prefix = "reg:Cursor:global",
                                  std::optional<std::filesystem::path> filter = kFilter) {
  return ConfigDiscovery::parseEntry("srv", entry, ServerSource{label, "/cfg.json"}, std::nullopt, prefix,
                                     filter);
}

// The filter's own arguments end at `--`. What follows, `npx -y real`, is the command line that
// unwrapping has to bring back.
json wrapped(const std::string& command, const std::string& hideFile) {
  return {{"command", command}, {"args", {"filter", "--hide-file", hideFile, "--", "npx", "-y", "real"}}};
}

TEST(ConfigDiscoveryEntry, TransportFromTypeAndEndpoint) {
  struct Case {
    const char* name;
    json entry;
    std::optional<TransportKind> transport; // nothing: no record
    std::optional<std::string> url;
  };
  // A type that names a transport decides first, in any case of letters: stdio ignores a url
  // beside it, while sse and http without a url give no record, http even with a command present.
  // Another type, or one that is not text, leaves the decision to the url. An empty url gives no
  // record, yet an entry without any fields becomes a stdio one.
  const Case cases[] = {
      {"url wins over serverUrl",
       {{"url", "http://a"}, {"serverUrl", "http://b"}},
       TransportKind::http,
       "http://a"},
      {"serverUrl when url is no text",
       {{"url", 5}, {"serverUrl", "http://b"}},
       TransportKind::http,
       "http://b"},
      {"SSE in capitals", {{"type", "SSE"}, {"url", "http://a"}}, TransportKind::sse, "http://a"},
      {"sse without url", {{"type", "sse"}}, std::nullopt, std::nullopt},
      {"only an empty url", {{"url", ""}}, std::nullopt, std::nullopt},
      {"stdio with url",
       {{"type", "stdio"}, {"url", "http://a"}, {"command", "x"}},
       TransportKind::stdio,
       std::nullopt},
      {"streamable-http",
       {{"type", "streamable-http"}, {"url", "http://a"}},
       TransportKind::http,
       "http://a"},
      {"streamableHttp", {{"type", "streamableHttp"}, {"url", "http://a"}}, TransportKind::http, "http://a"},
      {"http without url", {{"type", "http"}, {"command", "x"}}, std::nullopt, std::nullopt},
      {"type no text", {{"type", 3}, {"command", "x"}}, TransportKind::stdio, std::nullopt},
      {"other type with url", {{"type", "remote"}, {"url", "http://a"}}, TransportKind::http, "http://a"},
      {"nothing at all", json::object(), TransportKind::stdio, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config = parse(c.entry);
    // Stops on a mismatch, so that `*c.transport` below is read only when it holds a value.
    ASSERT_EQ(config.has_value(), c.transport.has_value());
    if (config) {
      EXPECT_EQ(config->transport, *c.transport);
      EXPECT_EQ(config->url, c.url);
      EXPECT_EQ(config->id, "reg:Cursor:global:srv");
    }
  }
}

TEST(ConfigDiscoveryEntry, AnHTTPTransportIsInferredOnlyWhenNoTypeNamesIt) {
  struct Case {
    const char* name;
    json entry;
    bool inferred;
  };
  // `remote` names no transport the parser knows, so http is concluded from the url and marked as
  // inferred. `HTTP` in capitals still counts as named.
  const Case cases[] = {
      {"url alone", {{"url", "http://a"}}, true},
      {"serverUrl alone", {{"serverUrl", "http://a"}}, true},
      {"another type", {{"type", "remote"}, {"url", "http://a"}}, true},
      {"http", {{"type", "HTTP"}, {"url", "http://a"}}, false},
      {"streamable-http", {{"type", "streamable-http"}, {"url", "http://a"}}, false},
      {"sse", {{"type", "sse"}, {"url", "http://a"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config = parse(c.entry);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->transportInferred, c.inferred);
  }
}

TEST(ConfigDiscoveryEntry, CommandListsAndArguments) {
  // The first text is the command, and the rest of the list goes before `args`. The empty string
  // is skipped, so `npx`, nothing, `-y`, `pkg` and then `--v` give `npx` with `-y pkg --v`.
  const auto listed = parse({{"command", {"npx", "", "-y", "pkg"}}, {"args", {"--v"}}});
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->command, "npx");
  EXPECT_EQ(listed->args, (std::vector<std::string>{"-y", "pkg", "--v"}));
  EXPECT_TRUE(listed->commandWasList);

  // One number spoils the whole list: no command is taken from it and `commandWasList` stays
  // false. The entry itself is kept, with its `args`.
  const auto mixed = parse({{"command", {"npx", 3}}, {"args", {"a"}}});
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->command, std::nullopt);
  EXPECT_EQ(mixed->args, std::vector<std::string>{"a"});
  EXPECT_FALSE(mixed->commandWasList);

  // The marker key alone sets `commandWasList`, though the command here is plain text. `args` that
  // are not a list count as none.
  const auto marked =
      parse({{"command", "uvx"}, {"args", "not a list"}, {std::string(commandListMarkerKey), true}});
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->args.empty());
  EXPECT_TRUE(marked->commandWasList);

  const auto empty = parse({{"command", ""}});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->command, std::nullopt);
}

TEST(ConfigDiscoveryEntry, StdioKeepsNoHeadersAndHttpKeepsNoArgumentsButItsEnvironment) {
  const auto stdio = parse({{"command", "x"}, {"headers", {{"A", "b"}}}, {"env", {{"E", "1"}}}});
  ASSERT_TRUE(stdio);
  EXPECT_TRUE(stdio->headers.empty());
  EXPECT_EQ(stdio->env, (TextMap{{"E", "1"}}));
  // The url makes this an http entry, so its command is dropped along with the arguments; only the
  // environment is common to both transports.
  const auto http = parse({{"url", "http://a"}, {"args", {"x"}}, {"command", "c"}, {"env", {{"E", "1"}}}});
  ASSERT_TRUE(http);
  EXPECT_TRUE(http->args.empty());
  EXPECT_EQ(http->command, std::nullopt);
  EXPECT_EQ(http->env, (TextMap{{"E", "1"}}));
}

TEST(ConfigDiscoveryEntry, HeadersHelperOnlyForClaudeCode) {
  // The value is trimmed, and one made of blanks counts as absent. The label has to be exactly
  // `Code`: a project label such as `Code · proj` gets no helper.
  const json entry = {{"url", "http://a"}, {"headersHelper", "  print-headers --x\n"}};
  EXPECT_EQ(parse(entry, "Code", "reg:Code:global")->headersHelper, "print-headers --x");
  EXPECT_EQ(parse(entry, "Cursor")->headersHelper, std::nullopt);
  EXPECT_EQ(parse({{"url", "http://a"}, {"headersHelper", "   "}}, "Code")->headersHelper, std::nullopt);
  EXPECT_EQ(parse({{"url", "http://a"}, {"headersHelper", "x"}}, "Code \u00b7 proj")->headersHelper,
            std::nullopt);
}

TEST(ConfigDiscoveryEntry, EnvironmentValuesBecomeText) {
  // Booleans become `1` and `0`, not words. Lists and objects turn into compact JSON and null into
  // the text `null`, so no key is lost. An environment that is not an object, like the list in the
  // last check, gives an empty map.
  const auto config = parse({{"command", "x"},
                             {"env",
                              {{"T", true},
                               {"F", false},
                               {"P", 8080},
                               {"N", -3},
                               {"D", 1.5},
                               {"S", "s"},
                               {"L", {1, "a"}},
                               {"O", {{"k", 1}}},
                               {"Z", nullptr}}}});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->env, (TextMap{{"T", "1"},
                                  {"F", "0"},
                                  {"P", "8080"},
                                  {"N", "-3"},
                                  {"D", "1.5"},
                                  {"S", "s"},
                                  {"L", R"([1,"a"])"},
                                  {"O", R"({"k":1})"},
                                  {"Z", "null"}}));
  EXPECT_TRUE(ConfigDiscovery::stringifyEnv(json::array({1})).empty());
}

TEST(ConfigDiscoveryEntry, FlagsFromBooleansAndMarkers) {
  // The number 1 counts as true for `builtin`, while the text `yes` further down does not. The
  // marker key is what sets `turnedOff`.
  const auto config = parse({{"command", "x"}, {"builtin", 1}, {std::string(offMarkerKey), true}});
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->builtin);
  EXPECT_TRUE(config->turnedOff);
  const auto plain = parse({{"command", "x"}, {"builtin", "yes"}});
  EXPECT_FALSE(plain->builtin);
  EXPECT_FALSE(plain->turnedOff);
}

TEST(ConfigDiscoveryEntry, FilterWrappedEntryOfASupportedAgentIsUnwrapped) {
  // The file lies directly in the filter folder and ends in `.json`, as recognition requires.
  // After unwrapping, `command` and `args` hold what stood behind `--`, and the hide file and
  // helper move to fields of their own.
  const std::string hideFile = (kFilter / "cursor-srv.json").string();
  for (const char* label : {"Cursor", "Claude Desktop", "Windsurf", "Cline", "VS Code"}) {
    SCOPED_TRACE(label);
    const auto config = parse(wrapped(kHelper, hideFile), label, std::string("reg:") + label + ":global");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->command, "npx");
    EXPECT_EQ(config->args, (std::vector<std::string>{"-y", "real"}));
    EXPECT_EQ(config->filterFile, hideFile);
    EXPECT_EQ(config->filterHelper, kHelper);
  }
  // The hide file as written is kept, even when it needs standardising to be found.
  const std::string written = (kFilter / "../filter/./x.json").string();
  EXPECT_EQ(parse(wrapped(kHelper, written))->filterFile, written);
}

TEST(ConfigDiscoveryEntry, FilterWrapperIsTakenAsWrittenWhenAnyConditionFails) {
  const std::string hideFile = (kFilter / "x.json").string();
  struct Case {
    const char* name;
    json entry;
    std::string label;
    std::string prefix;
    std::optional<std::filesystem::path> filter;
  };
  json builtin = wrapped(kHelper, hideFile);
  builtin["builtin"] = true;
  // Each row departs in one respect from an entry that would be unwrapped. The agent must be a
  // supported one with a `reg:` prefix, the filter folder known and the entry not builtin; the
  // hide file must be a `.json` directly in that folder; the helper must be an absolute path
  // ending in exactly `torvik-mcp`; and `--hide-file` and its value must be two separate
  // arguments.
  const Case cases[] = {
      {"Codex", wrapped(kHelper, hideFile), "Codex", "reg:Codex:global", kFilter},
      {"Goose", wrapped(kHelper, hideFile), "Goose", "reg:Goose:global", kFilter},
      {"scanned", wrapped(kHelper, hideFile), "Cursor", "scan:/x/mcp.json:global", kFilter},
      {"no filter folder", wrapped(kHelper, hideFile), "Cursor", "reg:Cursor:global", std::nullopt},
      {"builtin", builtin, "Cursor", "reg:Cursor:global", kFilter},
      {"other folder", wrapped(kHelper, "/tmp/x.json"), "Cursor", "reg:Cursor:global", kFilter},
      {"nested folder", wrapped(kHelper, (kFilter / "sub/x.json").string()), "Cursor", "reg:Cursor:global",
       kFilter},
      {"other extension", wrapped(kHelper, (kFilter / "x.txt").string()), "Cursor", "reg:Cursor:global",
       kFilter},
      {"other helper", wrapped("/opt/torvik/torvik-mcp-old", hideFile), "Cursor", "reg:Cursor:global",
       kFilter},
      // A helper found through PATH or the working folder is the user's own program, not ours.
      {"bare helper name", wrapped("torvik-mcp", hideFile), "Cursor", "reg:Cursor:global", kFilter},
      {"relative helper", wrapped("bin/torvik-mcp", hideFile), "Cursor", "reg:Cursor:global", kFilter},
      {"not a filter line",
       {{"command", kHelper}, {"args", {"filter", "--hide-file=x", "--", "npx"}}},
       "Cursor",
       "reg:Cursor:global",
       kFilter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config =
        ConfigDiscovery::parseEntry("srv", c.entry, {c.label, "/cfg"}, std::nullopt, c.prefix, c.filter);
    ASSERT_TRUE(config);
    // An entry that is not recognised keeps the wrapper's own program as its command. The two
    // empty filter fields are what tells it from an unwrapped one.
    EXPECT_EQ(config->command, c.entry["command"].get<std::string>());
    EXPECT_EQ(config->filterFile, std::nullopt);
    EXPECT_EQ(config->filterHelper, std::nullopt);
  }
}

// The id is the prefix, a colon and the name as it is. Both parts can hold colons, so an id cannot
// be cut back into them: behind the last colon of `reg:Code:proj:/p:a:b` stands `b`, not `a:b`.
// The project path is therefore read from its own field.
TEST(ConfigDiscoveryEntry, IdsNeverSplitANameWithColons) {
  const auto config = ConfigDiscovery::parseEntry("a:b", {{"command", "x"}}, {"Code", "/c"},
                                                  std::string("/p"), "reg:Code:proj:/p", std::nullopt);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->id, "reg:Code:proj:/p:a:b");
  EXPECT_EQ(config->projectPath, "/p");
}

} // namespace
} // namespace torvik::config_discovery_entry_test

/*
 * Checks how the extensions of a goose YAML config become JSON server entries: which ones are
 * kept, how their fields are laid out and when the off marker is added. The tests go through
 * table(), which gathers the pairs from GooseConfig::servers into one JSON object so that an
 * extension can be looked up by name.
 */
#include "discovery/GooseConfig.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::goose_config_test {
namespace {

using nlohmann::json;

const std::string kOff(offMarkerKey);

// Assignment by name means that a name given twice would show only its last entry.
json table(std::string_view yaml) {
  json out = json::object();
  for (const auto& [name, entry] : GooseConfig::servers(yaml)) {
    out[name] = entry;
  }
  return out;
}

TEST(GooseConfig, ReadsExtensions) {
  const json extensions = table(test::fixture("formats/goose-config.yaml"));
  EXPECT_FALSE(extensions.contains("developer"));
  EXPECT_EQ(extensions["github"], json({{"command", "npx"},
                                        {"args", {"-y", "@modelcontextprotocol/server-github"}},
                                        {"type", "stdio"},
                                        {"env", {{"GITHUB_PERSONAL_ACCESS_TOKEN", "ghp_example"}}}}));
  EXPECT_EQ(extensions["remote"], json({{kOff, true},
                                        {"url", "https://mcp.example.com/mcp"},
                                        {"type", "http"},
                                        {"headers", {{"Authorization", "Bearer token"}}}}));
  EXPECT_EQ(extensions["feed"], json({{kOff, true}, {"url", "http://localhost:8080/sse"}, {"type", "sse"}}));
}

TEST(GooseConfig, SkipsExtensionsItCannotStart) {
  struct Case {
    const char* name;
    const char* fields;
    bool kept;
  };
  // The sse case does give an address, but under url; it is looked for under uri, so the extension
  // is dropped.
  const std::vector<Case> cases = {
      {"builtin", "type: builtin\n    cmd: x", false},
      {"no type", "cmd: x", false},
      {"type in capitals", "type: STDIO\n    cmd: x", false},
      {"stdio without cmd", "type: stdio", false},
      {"stdio with empty cmd", "type: stdio\n    cmd: ''", false},
      {"sse without uri", "type: sse\n    url: http://h", false},
      {"stdio", "type: stdio\n    cmd: x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The prefix indents only the first field, so a case with more fields brings the four spaces
    // of its later lines itself.
    EXPECT_EQ(table(std::string("extensions:\n  e:\n    ") + c.fields + "\n").contains("e"), c.kept);
  }
}

TEST(GooseConfig, EnabledMustReadTrueInAnyLetterCase) {
  struct Case {
    const char* value;
    bool off;
  };
  // yes and 1 switch the extension off, although some YAML readers take yes for true. The list
  // [true] leaves it on.
  for (const Case& c : {Case{"True", false}, Case{"TRUE", false}, Case{"yes", true}, Case{"1", true},
                        Case{"false", true}, Case{"[true]", false}}) {
    SCOPED_TRACE(c.value);
    const json extensions =
        table(std::string("extensions:\n  e:\n    type: stdio\n    cmd: x\n    enabled: ") + c.value + "\n");
    EXPECT_EQ(extensions["e"].contains(kOff), c.off);
  }
  // Args that are no list become an empty list; the extension itself stays.
  EXPECT_EQ(table("extensions:\n  e:\n    type: stdio\n    cmd: x\n    args: notalist\n")["e"]["args"],
            json::array());
}

} // namespace
} // namespace torvik::goose_config_test

/*
 * Checks how ${...} variables in server configs are replaced and how the rest are reported.
 * expandText handles one string and appends what it cannot fill in to a list; expand applies this
 * to the launch fields of a whole config and merges the reports; reason turns such a list into the
 * sentence shown to the user. Values come from the given map, paths and project folder, so the
 * tests do not depend on the real environment.
 */
#include "discovery/ConfigVariables.h"

#include <gtest/gtest.h>

namespace torvik::config_variables_test {
namespace {

const Paths kPaths("/home/me");

struct Expansion {
  std::string text;
  std::vector<std::string> missing;
};

// Each call starts with an empty list, since expandText adds to the one it is handed. Without a
// project, the workspace variables stay unresolved.
Expansion expandOne(const std::string& text,
                    const TextMap& environment,
                    const std::optional<std::string>& project = std::nullopt) {
  Expansion result;
  result.text = ConfigVariables::expandText(text, environment, project, kPaths, result.missing);
  return result;
}

TEST(ConfigVariables, ExpandsTheNamesItUnderstands) {
  const TextMap env = {{"HOME", "/home/me"}, {"PORT", "9000"}, {"EMPTY", ""}, {"ÄNDERUNG", "ü"}};
  struct Case {
    const char* text;
    const char* expanded;
    std::vector<std::string> missing;
  };
  // A default also replaces a value that is set but empty: ${EMPTY:-8080} gives 8080, while
  // ${EMPTY} gives an empty string. In ${A:-${B}} the default is "${B", cut at the first brace,
  // and the leftover brace completes the output "${B}". A default does not rescue an invalid name
  // such as 1A, an unclosed ${X is plain text and not reported, and repeats are listed each time.
  const Case cases[] = {
      {"plain", "plain", {}},
      {"${HOME}/bin", "/home/me/bin", {}},
      {"${env:HOME}/bin", "/home/me/bin", {}},
      {"${env:EMPTY}", "", {}},
      {"${env:NOPE}", "${env:NOPE}", {"${env:NOPE}"}},
      {"${PORT:-8080}", "9000", {}},
      {"${UNSET:-8080}", "8080", {}},
      {"${EMPTY:-8080}", "8080", {}},
      {"${UNSET:-}", "", {}},
      {"${EMPTY}", "", {}},
      {"${ÄNDERUNG}", "ü", {}},
      {"${userHome}/x", "/home/me/x", {}},
      {"a${pathSeparator}b${/}c", "a/b/c", {}},
      {"${1ABC}", "${1ABC}", {"${1ABC}"}},
      {"${a:b}", "${a:b}", {"${a:b}"}},
      {"${}", "${}", {"${}"}},
      {"${input:answer}", "${input:answer}", {"${input:answer}"}},
      {"${1A:-x}", "${1A:-x}", {"${1A:-x}"}},
      {"word ${X", "word ${X", {}},
      // The name ends at the first closing brace, and written values are not scanned again.
      {"${A:-${B}}", "${B}", {}},
      {"${PORT}-${NOPE}-${NOPE}", "9000-${NOPE}-${NOPE}", {"${NOPE}", "${NOPE}"}},
      {"${workspaceFolder}", "${workspaceFolder}", {"${workspaceFolder}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Expansion got = expandOne(c.text, env);
    EXPECT_EQ(got.text, c.expanded);
    EXPECT_EQ(got.missing, c.missing);
  }
}

TEST(ConfigVariables, WorkspaceNamesComeFromTheProjectFolder) {
  // The environment is empty here, so ~ is filled in from kPaths.
  EXPECT_EQ(expandOne("${workspaceFolder}", {}, "~/code/app").text, "/home/me/code/app");
  EXPECT_EQ(expandOne("${workspaceRoot}", {}, "/srv/x").text, "/srv/x");
  EXPECT_EQ(expandOne("${workspaceFolderBasename}", {}, "~/code/app").text, "app");
  EXPECT_EQ(expandOne("${workspaceFolder}", {}, "~").text, "/home/me");
  // An empty project string counts as no project.
  EXPECT_EQ(expandOne("${workspaceFolder}", {}, "").missing, std::vector<std::string>{"${workspaceFolder}"});
}

TEST(ConfigVariables, ExpandsLaunchFieldsAndReportsEachVariableOnce) {
  ServerConfig config;
  config.id = "reg:Cursor:global:s";
  config.name = "s";
  config.source = {"Cursor", "/x"};
  config.command = "${BIN}/run";
  // MISSING appears twice to show that expand, unlike expandText, reports it once.
  config.args = {"--a=${A}", "${MISSING}", "--again=${MISSING}"};
  config.url = "https://${HOST}/mcp";
  config.headers = {{"${A}", "Bearer ${TOKEN}"}};
  config.env = {{"KEY", "${MISSING_VAR}"}, {"OTHER", "${A}"}};
  // This and the filter and list fields are set away from their defaults so that the checks at the
  // end can see them cleared.
  config.turnedOff = true;
  config.filterFile = "/f.json";
  config.filterHelper = "/h/torvik-mcp";
  config.commandWasList = true;
  config.headersHelper = "print ${A}";
  const TextMap env = {{"BIN", "/opt"}, {"A", "1"}, {"HOST", "h"}};
  const auto expanded = ConfigVariables::expand(config, env, kPaths);

  // In the order met, arguments before headers. MISSING_VAR is absent because it occurs only in an
  // environment value.
  EXPECT_EQ(expanded.unresolved, (std::vector<std::string>{"${MISSING}", "${TOKEN}"}));
  const ServerConfig& out = expanded.config;
  EXPECT_EQ(out.id, config.id);
  EXPECT_EQ(out.command, "/opt/run");
  EXPECT_EQ(out.args, (std::vector<std::string>{"--a=1", "${MISSING}", "--again=${MISSING}"}));
  EXPECT_EQ(out.url, "https://h/mcp");
  // Only header values are expanded: the name ${A} stays as written although A is set.
  EXPECT_EQ(out.headers, (TextMap{{"${A}", "Bearer ${TOKEN}"}}));
  // Unresolved variables in environment values are kept and never block the probe.
  EXPECT_EQ(out.env, (TextMap{{"KEY", "${MISSING_VAR}"}, {"OTHER", "1"}}));
  // Passed through unexpanded, even though A has a value.
  EXPECT_EQ(out.headersHelper, "print ${A}");
  EXPECT_FALSE(out.turnedOff);
  EXPECT_FALSE(out.filterFile);
  EXPECT_FALSE(out.filterHelper);
  EXPECT_FALSE(out.commandWasList);
}

TEST(ConfigVariables, ReasonPicksTheFirstMatchingRuleOverAllVariables) {
  // The ${input:...} rule wins although ${A} comes first in the list, and the sentence still names
  // both.
  EXPECT_EQ(ConfigVariables::reason({"${A}", "${input:b}"}),
            "Uses ${A}, ${input:b}: your agent asks you for it when it starts the server, so torvik does not "
            "check it");
  EXPECT_EQ(
      ConfigVariables::reason({"${workspaceFolderBasename}"}),
      "Uses ${workspaceFolderBasename}: filled in only inside an open project, so torvik does not check it");
  EXPECT_EQ(ConfigVariables::reason({"${workspaceRoot}"}),
            "Uses ${workspaceRoot}: filled in only inside an open project, so torvik does not check it");
  EXPECT_EQ(
      ConfigVariables::reason({"${SERVICE_URL}"}),
      "Uses ${SERVICE_URL}, which is not set where torvik runs, so it was not checked. Your agent fills it "
      "in from its own environment");
}

TEST(ConfigVariables, VariableNames) {
  // Letters and digits of any script count, so x followed by an Arabic digit is a name.
  for (const char* name : {"A", "_a1", "ÄNDERUNG", "名前", "x١"}) {
    EXPECT_TRUE(ConfigVariables::isVariableName(name)) << name;
  }
  // The same Arabic digit is refused in first place, just like 1A.
  for (const char* name : {"", "1A", "A-B", "A B", "a.b", "١x"}) {
    EXPECT_FALSE(ConfigVariables::isVariableName(name)) << name;
  }
}

} // namespace
} // namespace torvik::config_variables_test

// The preview lines each kind of plan shows: exactly the lines the edit changes, with every secret
// in them masked, while the text that will be written keeps the secret as the agent wrote it.
#include "RegisteredEntry.h"
#include "discovery/ConfigDiscovery.h"
#include "masking/SecretMask.h"
#include "support/TempHome.h"
#include "switches/FilterPlanner.h"
#include "switches/SwitchPlanner.h"
#include "switches/ToolFilter.h"
#include "switches/ToolPlanner.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace torvik::switch_preview_test {
namespace {

const std::string kToken = "ghp_0123456789abcdefABCDEF0123456789abcd";
const std::string kKey = "sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789";
const std::string kSettings = "/h/.claude/settings.json";
const std::string kHelper = "/opt/torvik/torvik-mcp";

using test::registeredEntry;

struct Case {
  const char* name;
  std::string path;
  std::string text; ///< the file as the agent wrote it
  std::function<SwitchPlan(const SwitchPlanner::FileReader&, const std::filesystem::path& parked)> plan;
  std::vector<std::string> diff;
  std::string secret; ///< must stay in the written text and never show in the preview
};

TEST(SwitchPreview, ShowsTheChangedLinesWithSecretsMaskedAndWritesThemUnmasked) {
  const std::string hideFile = ToolFilter::hideFile("Cursor", "github", "/d/filter");
  const std::vector<Case> cases = {
      {"server switch (Cline)",
       "/cline.json",
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"npx\", \"env\": {\"GITHUB_TOKEN\": \"" +
           kToken + "\"}, \"disabled\": false}\n  }\n}\n",
       [](const SwitchPlanner::FileReader& read, const std::filesystem::path& parked) {
         return SwitchPlanner::plan("github", {registeredEntry("Cline", "/cline.json")}, false, kSettings, {},
                                    parked, read);
       },
       {"- \"github\": {\"command\": \"npx\", \"env\": {\"GITHUB_TOKEN\": \"\u2022\u2022\u2022\u2022\"}, "
        "\"disabled\": false}",
        "+ \"github\": {\"command\": \"npx\", \"env\": {\"GITHUB_TOKEN\": \"\u2022\u2022\u2022\u2022\"}, "
        "\"disabled\": true}"},
       kToken},
      {"tool plan (Claude Code settings on one line)",
       kSettings,
       "{\"env\": {\"ANTHROPIC_API_KEY\": \"" + kKey + "\"}}\n",
       [](const SwitchPlanner::FileReader& read, const std::filesystem::path&) {
         return ToolPlanner::plan("github", {registeredEntry("Code", "/h/.claude.json")}, {"search"}, {},
                                  {"search"}, {}, kSettings, read);
       },
       {"- {\"env\": {\"ANTHROPIC_API_KEY\": \"\u2022\u2022\u2022\u2022\"}}",
        "+ {\"env\": {\"ANTHROPIC_API_KEY\": \"\u2022\u2022\u2022\u2022\"}, \"permissions\": {",
        "+     \"deny\": [", "+       \"mcp__github__search\"", "+     ]", "+   }}"},
       kKey},
      {"filter plan (a token among the arguments)",
       "/cursor.json",
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"npx\", \"args\": [\"srv\", \"--token\", \"" +
           kToken + "\"]}\n  }\n}\n",
       [](const SwitchPlanner::FileReader& read, const std::filesystem::path& parked) {
         return FilterPlanner::plan(
             "github", {registeredEntry("Cursor", "/cursor.json")}, true, kHelper, "/d/filter", parked,
             [](const std::string&) { return true; }, {}, read);
       },
       {"- \"github\": {\"command\": \"npx\", \"args\": [\"srv\", \"--token\", "
        "\"\u2022\u2022\u2022\u2022\"]}",
        "+ \"github\": {\"command\": \"" + kHelper + "\", \"args\": [\"filter\", \"--hide-file\", \"" +
            hideFile + "\", \"--\", \"npx\", \"srv\", \"--token\", \"\u2022\u2022\u2022\u2022\"]}"},
       kToken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    const std::map<std::string, std::string> files = {{c.path, c.text}};
    const SwitchPlanner::FileReader read = [&files](const std::string& path) -> std::optional<std::string> {
      const auto found = files.find(path);
      return found == files.end() ? std::nullopt : std::optional(found->second);
    };
    const SwitchPlan plan = c.plan(read, home.paths().parkedDir());
    ASSERT_TRUE(plan.problems.empty()) << plan.problems.front();
    ASSERT_EQ(plan.changes.size(), 1u);
    const SwitchChange& change = plan.changes[0];
    EXPECT_EQ(change.diff, c.diff);
    for (const std::string& line : change.diff) {
      EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
    }
    EXPECT_EQ(change.before, c.text);
    EXPECT_NE(change.after.find(c.secret), std::string::npos) << change.after;
  }
}

TEST(SwitchPreview, MasksEveryValueTheEntryKeepsSecretWhateverItsShape) {
  // Values no pattern takes for secrets: only the entry's own known secrets mask them.
  const std::vector<std::string> secrets = {"hunter2pass", "abcdef9", "kval123", "envvalue42", "hdrvalue77"};
  test::TempHome home;
  const std::string relative = ".config/Code/User/globalStorage/tavrenholtz.claude-dev/"
                               "settings/cline_mcp_settings.json";
  home.write(relative, test::fixture("switches/cline-secrets-in-args-env-and-a-header.json"));
  ParsedFileCache cache;
  const std::vector<ServerConfig> configs = ConfigDiscovery::discover(home.paths(), cache);
  const auto entry = [&configs](const std::string& name) {
    std::vector<ServerConfig> found;
    std::copy_if(configs.begin(), configs.end(), std::back_inserter(found),
                 [&name](const ServerConfig& config) { return config.name == name; });
    return found;
  };
  ASSERT_EQ(entry("docs").size(), 1u);
  ASSERT_EQ(entry("search").size(), 1u);
  const std::filesystem::path parked = home.paths().parkedDir();
  const std::string settings = (home.path() / ".claude/settings.json").string();
  const std::vector<std::pair<const char*, SwitchPlan>> plans = {
      {"turning off the entry with secret arguments and env",
       SwitchPlanner::plan("docs", entry("docs"), false, settings, {}, parked, SwitchPlanner::readText)},
      {"turning off the entry with a secret header",
       SwitchPlanner::plan("search", entry("search"), false, settings, {}, parked, SwitchPlanner::readText)},
      {"putting the filter in front of the entry with secret arguments",
       FilterPlanner::plan(
           "docs", entry("docs"), true, kHelper, "/d/filter", parked, [](const std::string&) { return true; },
           {}, SwitchPlanner::readText)},
  };
  for (const auto& [name, plan] : plans) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(plan.problems.empty()) << plan.problems.front();
    ASSERT_EQ(plan.changes.size(), 1u);
    const SwitchChange& change = plan.changes[0];
    ASSERT_FALSE(change.diff.empty());
    bool masked = false;
    for (const std::string& line : change.diff) {
      masked = masked || line.find(SecretMask::dots) != std::string::npos;
      for (const std::string& secret : secrets) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
    }
    EXPECT_TRUE(masked);
    // The file written keeps every value as the user wrote it.
    for (const std::string& secret : {std::string("hunter2pass"), std::string("hdrvalue77")}) {
      EXPECT_NE(change.after.find(secret), std::string::npos) << change.after;
    }
  }
}

} // namespace
} // namespace torvik::switch_preview_test

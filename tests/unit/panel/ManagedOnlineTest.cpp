#include "panel/ManagedOnline.h"

#include <gtest/gtest.h>

namespace torvik::managed_online_test {
namespace {

std::vector<std::string> idsOf(const std::vector<ManagedOnlineAgent>& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) {
    ids.push_back(row.id);
  }
  return ids;
}

TEST(ManagedOnline, RowsFollowTheAgentsSetUpHere) {
  struct Case {
    const char* name;
    std::vector<std::string> agents;
    bool enabled;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"no agent", {}, true, {}},
      {"switched off", {"Codex", "Cursor"}, false, {}},
      {"Grok Bot", {"Grok Bot"}, true, {"grok"}},
      {"suffixes count by the part before them", {"Codex (site)", "Codex \u00B7 x"}, true, {"chatgpt"}},
      {"Gemini once for two agents", {"Antigravity", "Gemini CLI"}, true, {"gemini"}},
      {"table order", {"gemini", "Cursor", "Codex", "grok"}, true, {"grok", "chatgpt", "cursor", "gemini"}},
      {"unrelated agents", {"Code", "Zed"}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idsOf(ManagedOnline::shown(c.agents, c.enabled)), c.ids);
  }
}

TEST(ManagedOnline, NamesSplitTrimAndDropRepeats) {
  EXPECT_EQ(ManagedOnline::names("alpha, Beta,,\nbeta ,  gamma  "),
            (std::vector<std::string>{"alpha", "Beta", "gamma"}));
  EXPECT_EQ(ManagedOnline::names("a\u2028b\rc\u0085d"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(ManagedOnline::names("").empty());
  EXPECT_TRUE(ManagedOnline::names(" , \t,\n").empty());
}

TEST(ManagedOnline, OnlyHttpsAddressesOpen) {
  for (const auto& row : ManagedOnline::all()) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(ManagedOnline::openableURL(row), row.url);
  }
  ManagedOnlineAgent row = *ManagedOnline::agent("cursor");
  for (const char* url :
       {"http://cursor.com/agents", "file:///etc/passwd", "javascript:alert(1)", "https://", ""}) {
    SCOPED_TRACE(url);
    row.url = url;
    EXPECT_EQ(ManagedOnline::openableURL(row), std::nullopt);
  }
  EXPECT_EQ(ManagedOnline::agent("nope"), std::nullopt);
}

} // namespace
} // namespace torvik::managed_online_test

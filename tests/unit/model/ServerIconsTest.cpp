/*
 * Checks how a server gets its icon from its name, its targets and an optional folder of user
 * files. Names are first reduced to a common form; a user file then beats the built-in tables, and
 * the fallback is used when nothing matches. Folder reads are limited by time, so those tests
 * drive a clock of their own instead of waiting.
 */
#include "model/ServerIcons.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <set>

namespace torvik::server_icons_test {
namespace {

using Clock = ServerIcons::Clock;
using namespace std::chrono_literals;

TEST(ServerIcons, TablesHaveTheirRowsAndLogos) {
  EXPECT_EQ(ServerIcons::table().size(), 83u);
  EXPECT_EQ(ServerIcons::keywords().size(), 39u);
  // Collects names from both tables in one set, so an asset used by several rows counts once in
  // the total below. Adding or removing rows means adjusting these counts.
  std::set<std::string> assets;
  for (const auto& entry : ServerIcons::table()) {
    EXPECT_NE(entry.icon.kind, ServerIcon::Kind::file);
    EXPECT_NE(entry.icon.kind, ServerIcon::Kind::fallback);
    if (entry.icon.kind == ServerIcon::Kind::asset) {
      assets.insert(entry.icon.name);
    }
  }
  for (const auto& [word, icon] : ServerIcons::keywords()) {
    if (icon.kind == ServerIcon::Kind::asset) {
      assets.insert(icon.name);
    }
  }
  EXPECT_EQ(assets.size(), 68u);
}

TEST(ServerIcons, Normalize) {
  // Case, spaces and underscores are evened out, and known prefixes and suffixes are cut. A cut
  // never leaves an empty name, so "-mcp" and "server-" stay. Only "mcp-" goes from
  // "mcp-server-git"; userKey goes further and also drops "server-" and the separators.
  const std::pair<const char*, const char*> cases[] = {
      {"Brave_Search-MCP", "brave-search"},
      {"mcp-server-git", "server-git"},
      {"mcp", "mcp"},
      {"-mcp", "-mcp"},
      {"github-mcp-server", "github"},
      {"Google Drive", "google-drive"},
      {"server-", "server-"},
      {"weather-server", "weather"},
  };
  for (const auto& [name, normalized] : cases) {
    EXPECT_EQ(ServerIcons::normalize(name), normalized) << name;
  }
  EXPECT_EQ(ServerIcons::userKey("Google Drive"), "googledrive");
  EXPECT_EQ(ServerIcons::userKey("server-sqlite"), "sqlite");
  EXPECT_EQ(ServerIcons::userKey("Ünïcode_tool"), "ünïcodetool");
}

TEST(ServerIcons, LookUpFirstMatchWins) {
  struct Case {
    const char* name;
    std::vector<std::string> targets;
    ServerIcon icon;
  };
  // Targets are tried before keywords: "docs" with a Cloudflare address gets that logo, not the
  // book. A package must match as a whole word, with quotes and a version allowed around it, so
  // "mcpx" fails. A host matches itself and its subdomains, but not a longer host that merely
  // contains it. Keywords also need whole words: "my-notes-mcp" matches and "notesapp" does not.
  const Case cases[] = {
      {"GitHub", {}, ServerIcon::asset("server-github")},
      {"github-mcp-server", {}, ServerIcon::asset("server-github")},
      {"gh", {"npx -y @modelcontextprotocol/server-github"}, ServerIcon::asset("server-github")},
      {"browser", {"npx -y \"@playwright/mcp@0.0.41\""}, ServerIcon::symbol("theatermasks")},
      {"browser", {"npx\n'@playwright/mcp@latest'"}, ServerIcon::symbol("theatermasks")},
      {"browser", {"npx @playwright/mcpx"}, ServerIcon::fallback()},
      {"browser", {"npx @Playwright/mcp"}, ServerIcon::fallback()},
      {"docs", {"https://docs.mcp.cloudflare.com/sse"}, ServerIcon::asset("server-cloudflare")},
      {"docs", {"  https://eu.mcp.sentry.dev/mcp"}, ServerIcon::asset("server-sentry")},
      {"docs", {"https://notmcp.sentry.dev.example.com/"}, ServerIcon::symbol("book")},
      {"docs", {"HTTPS://mcp.sentry.dev/"}, ServerIcon::symbol("book")},
      {"apple-docs", {}, ServerIcon::asset("server-apple")},
      {"my-notes-mcp", {}, ServerIcon::symbol("note.text")},
      {"notesapp", {}, ServerIcon::fallback()},
      {"context7", {}, ServerIcon::asset("server-upstash")},
      {"Sequential Thinking", {}, ServerIcon::symbol("list.number")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + (c.targets.empty() ? "" : c.targets.front()));
    EXPECT_EQ(ServerIcons::lookUp(c.name, c.targets), c.icon);
  }
}

// Member order matters: folder is built from home, and the clock lambda reads now, so both home
// and now are declared before their users. Tests move time by changing now.
struct ServerIconsUserFolder : testing::Test {
  test::TempHome home;
  Clock::time_point now = Clock::time_point(1000s);
  ServerIcons icons{[this] { return now; }};
  std::filesystem::path folder = home.path() / "ServerIcons";

  void SetUp() override {
    std::filesystem::create_directories(folder);
    icons.setUserDirectory(folder);
  }
  // The content is a bare "x", so a user icon is found by its file name alone, without a valid
  // image.
  void add(const std::string& name) { home.write("ServerIcons/" + name, "x"); }
  std::optional<ServerIcon> user(std::string_view name) { return icons.userIcon(name, now); }
};

TEST_F(ServerIconsUserFolder, AUserFileServesEveryNameOfItsKeyAndBeatsTheTable) {
  add("GitHub.png");
  add("Sentry.svg");
  add("sentry.png");
  add("Linear.PNG");
  add("zoom.jpg");
  add("---.svg");
  // All four names reduce to the key "github", as does the file name GitHub.png.
  for (const char* name : {"github", "GitHub", "github-mcp", "mcp-github"}) {
    EXPECT_EQ(user(name), ServerIcon::file((folder / "GitHub.png").string())) << name;
  }
  // Upper case sorts first, so Sentry.svg wins over sentry.png.
  EXPECT_EQ(icons.icon("sentry", {}), ServerIcon::file((folder / "Sentry.svg").string()));
  EXPECT_EQ(user("linear"), ServerIcon::file((folder / "Linear.PNG").string()));
  EXPECT_EQ(user("zoom"), std::nullopt);
  EXPECT_EQ(icons.icon("zoom", {}), ServerIcon::asset("server-zoom"));
}

TEST_F(ServerIconsUserFolder, ChangesShowOnlyAfterTheReadInterval) {
  EXPECT_EQ(user("stripe"), std::nullopt);
  add("stripe.svg");
  // Exactly 3 seconds is still too early; the extra millisecond below makes the difference. Until
  // then the earlier miss is remembered too.
  now += 3s;
  EXPECT_EQ(user("stripe"), std::nullopt) << "read again only more than 3 seconds later";
  now += 1ms;
  EXPECT_EQ(user("stripe"), ServerIcon::file((folder / "stripe.svg").string()));
  std::filesystem::remove(folder / "stripe.svg");
  now -= 10s; // a clock that went back reads again at once
  EXPECT_EQ(user("stripe"), std::nullopt);
}

TEST_F(ServerIconsUserFolder, NoFolderOrAMissingOneGivesNoUserIcons) {
  add("github.svg");
  icons.setUserDirectory(std::nullopt);
  EXPECT_EQ(user("github"), std::nullopt);
  EXPECT_EQ(icons.icon("github", {}), ServerIcon::asset("server-github"));
  icons.setUserDirectory(folder / "missing");
  EXPECT_EQ(user("github"), std::nullopt);
  // Setting the folder again forgets the last read at once.
  icons.setUserDirectory(folder);
  // The clock has not moved in this test, so the file is found only because setUserDirectory drops
  // the earlier result.
  EXPECT_EQ(user("github"), ServerIcon::file((folder / "github.svg").string()));
}

TEST(ServerIcons, CachesPerNameAndTargets) {
  ServerIcons icons;
  EXPECT_EQ(icons.icon("docs", {}), ServerIcon::symbol("book"));
  // The same name with another target must give another icon, so a cache keyed by name alone would
  // return the book here.
  EXPECT_EQ(icons.icon("docs", {"https://mcp.stripe.com"}), ServerIcon::asset("server-stripe"));
  EXPECT_EQ(icons.icon("docs", {}), ServerIcon::symbol("book"));
  ServerGroup group;
  group.name = "payments";
  group.sources.resize(2);
  // The first source has no target, so the match has to come from the second.
  group.sources[1].target = "npx -y @stripe/mcp --tools=all";
  EXPECT_EQ(icons.icon(group), ServerIcon::asset("server-stripe"));
}

TEST(ServerIcons, ManyNamesStayCorrectPastTheCacheBound) {
  ServerIcons icons;
  // Fills the cache with more names than it keeps, none of which match a table, to show that
  // dropping entries does not disturb later answers.
  for (int i = 0; i < 2100; ++i) {
    EXPECT_EQ(icons.icon("tool-" + std::to_string(i), {}), ServerIcon::fallback());
  }
  EXPECT_EQ(icons.icon("github", {}), ServerIcon::asset("server-github"));
}

} // namespace
} // namespace torvik::server_icons_test

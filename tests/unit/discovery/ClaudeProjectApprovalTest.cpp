/*
 * Checks how it is decided whether Claude Code runs an MCP server that a project brings along.
 * `projects` reads one approval record per folder from the user's file; `forFolder` takes the
 * record of one folder and adds the user's settings and the project's own settings files; `runs`
 * gives the verdict for a server name. Whether the folder is trusted decides how much of the added
 * settings counts. Settings files come through a reader function, so most tests need no disk.
 */
#include "discovery/ClaudeProjectApproval.h"

#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::claude_project_approval_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The map is moved into the returned function, which keeps its own files after this call. A path
// that is not in the map reads as a missing file.
ClaudeProjectApproval::FileReader readerOf(std::map<std::string, std::string> files) {
  return [files = std::move(files)](const std::string& path) -> std::optional<std::string> {
    const auto it = files.find(path);
    return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

const ClaudeProjectApproval::FileReader kNoFiles = readerOf({});

TEST(ClaudeProjectApproval, ProjectsReadApprovalsTrustAndToleratesComments) {
  // The comment and the trailing commas are part of the test. `/r` holds a list where an object is
  // needed and is dropped, which leaves two projects; `/q` is kept, as only its values are of the
  // wrong type.
  const auto projects = ClaudeProjectApproval::projects(R"({
    // written by hand
    "projects": {
      "/p": {"enabledMcpjsonServers": ["a"], "disabledMcpjsonServers": ["b"],
             "enableAllProjectMcpServers": true, "hasTrustDialogAccepted": true,},
      "/q": {"enabledMcpjsonServers": "a", "enableAllProjectMcpServers": 1, "hasTrustDialogAccepted": "yes"},
      "/r": [],
    }
  })");
  ASSERT_EQ(projects.size(), 2u);
  const ClaudeProjectApproval p = projects.at("/p");
  EXPECT_EQ(p.enabled, std::set<std::string>{"a"});
  EXPECT_EQ(p.disabled, std::set<std::string>{"b"});
  EXPECT_TRUE(p.enableAll);
  EXPECT_TRUE(p.trusted);
  // Values of another type count as absent.
  EXPECT_EQ(projects.at("/q"), ClaudeProjectApproval{});
}

TEST(ClaudeProjectApproval, UnreadableFilesGiveNoProjects) {
  // Covers empty text, text that is not JSON, and JSON of the wrong form at the top or under
  // `projects`. Each gives an empty map, not an error.
  for (const char* text : {"", "not json", "[]", R"({"projects": []})", R"({"other": 1})"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(ClaudeProjectApproval::projects(text).empty());
  }
}

TEST(ClaudeProjectApproval, FolderKeysMeetThroughLinksAndDotsAndMerge) {
  test::TempHome home;
  fs::create_directories(home.path() / "real/app");
  fs::create_directory_symlink(home.path() / "real", home.path() / "link");
  const std::string real = (home.path() / "real/app").string();
  // Both keys name `real/app`: one through the link, the other through `.`, a folder `x` that does
  // not exist, and a trailing slash. They end up under one key, where the approved names are
  // joined and trust from either one is enough.
  const json user = {{"projects",
                      {{(home.path() / "link/app").string(), {{"enabledMcpjsonServers", {"a"}}}},
                       {(home.path() / "real/./x/../app/").string(),
                        {{"enabledMcpjsonServers", {"b"}}, {"hasTrustDialogAccepted", true}}}}}};
  const auto projects = ClaudeProjectApproval::projects(user.dump());
  ASSERT_EQ(projects.size(), 1u);
  const ClaudeProjectApproval merged = projects.at(real);
  EXPECT_EQ(merged.enabled, (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(merged.trusted);
  EXPECT_EQ(ClaudeProjectApproval::forFolder(real, projects, std::nullopt, kNoFiles), merged);
}

// `both` is approved and rejected at once, and the rejection wins. `c` is in neither list, so it
// runs only once `enableAll` is set, while `b` stays rejected even then.
TEST(ClaudeProjectApproval, VerdictRejectionWinsThenAllThenByName) {
  ClaudeProjectApproval approval;
  approval.enabled = {"a", "both"};
  approval.disabled = {"both", "b"};
  EXPECT_TRUE(approval.runs("a"));
  EXPECT_FALSE(approval.runs("both"));
  EXPECT_FALSE(approval.runs("c"));
  approval.enableAll = true;
  EXPECT_TRUE(approval.runs("c"));
  EXPECT_FALSE(approval.runs("b"));
}

TEST(ClaudeProjectApproval, UserSettingsApproveOnlyTrustedProjectsButRejectInBoth) {
  // The four values are the approved names, the rejected names, `enableAll` and trust, in that
  // order.
  const std::map<std::string, ClaudeProjectApproval> projects = {
      {"/trusted", {{}, {}, false, true}},
      {"/untrusted", {{"u"}, {}, false, false}},
  };
  // These settings approve everything and reject `a`. The untrusted folder takes over only the
  // rejection; `u` still runs there because the folder's own record approves it.
  const json user = {{"enableAllProjectMcpServers", true}, {"disabledMcpjsonServers", {"a"}}};
  const auto trusted = ClaudeProjectApproval::forFolder("/trusted", projects, user, kNoFiles);
  EXPECT_TRUE(trusted.runs("anything"));
  EXPECT_FALSE(trusted.runs("a"));
  const auto untrusted = ClaudeProjectApproval::forFolder("/untrusted", projects, user, kNoFiles);
  EXPECT_FALSE(untrusted.enableAll);
  EXPECT_TRUE(untrusted.runs("u"));
  EXPECT_FALSE(untrusted.runs("anything"));
  EXPECT_EQ(untrusted.disabled, std::set<std::string>{"a"});
  // An unknown folder is untrusted and empty.
  EXPECT_FALSE(ClaudeProjectApproval::forFolder("/nowhere", projects, user, kNoFiles).runs("x"));
}

TEST(ClaudeProjectApproval, ProjectSettingsFilesCountOnlyForTrustedProjects) {
  const std::map<std::string, ClaudeProjectApproval> projects = {
      {"/t", {{}, {}, false, true}},
      {"/u", {{}, {}, false, false}},
  };
  // Both files of `/t` are read: the local one approves `a`, the other rejects `b`. `/u` has the
  // same approval as `/t`, so trust is the only difference between them.
  const auto reader = readerOf({
      {"/t/.claude/settings.local.json", R"({"enabledMcpjsonServers": ["a"]})"},
      {"/t/.claude/settings.json", R"({"disabledMcpjsonServers": ["b"]})"},
      {"/u/.claude/settings.local.json", R"({"enabledMcpjsonServers": ["a"]})"},
  });
  const auto trusted = ClaudeProjectApproval::forFolder("/t", projects, std::nullopt, reader);
  EXPECT_TRUE(trusted.runs("a"));
  EXPECT_EQ(trusted.disabled, std::set<std::string>{"b"});
  EXPECT_FALSE(ClaudeProjectApproval::forFolder("/u", projects, std::nullopt, reader).runs("a"));
}

TEST(ClaudeProjectApproval, ProjectSettingsFilesCountOnlyAsClaudeCodeReadsThem) {
  // Claude Code ignores a project's settings file as it ignores the user's: for a comment, a
  // trailing comma or a field it does not read, and its approvals with it.
  const std::map<std::string, ClaudeProjectApproval> projects = {{"/t", {{}, {}, false, true}}};
  struct Case {
    const char* text;
    bool approved;
  };
  // This is stricter than `projects`, which accepts comments and trailing commas. One wrong value
  // discards the whole file: the 5 in the list takes the valid `a` with it, and so does a wrong
  // type in `permissions`, which has nothing to do with approvals.
  const Case cases[] = {
      {R"({"enabledMcpjsonServers": ["a"]})", true},
      {R"({"enabledMcpjsonServers": ["a"]} // mine)", false},
      {R"({"enabledMcpjsonServers": ["a"],})", false},
      {R"({"enabledMcpjsonServers": ["a", 5]})", false},
      {R"({"enabledMcpjsonServers": ["a"], "permissions": {"deny": "x"}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto reader = readerOf({{"/t/.claude/settings.local.json", c.text}});
    EXPECT_EQ(ClaudeProjectApproval::forFolder("/t", projects, std::nullopt, reader).runs("a"), c.approved);
  }
}

// `add` can set the flag but not clear it, so a later source that says false cannot take back an
// earlier approval of everything.
TEST(ClaudeProjectApproval, EnableAllNeverTurnsBackOff) {
  ClaudeProjectApproval approval;
  approval.add(json{{"enableAllProjectMcpServers", true}});
  approval.add(json{{"enableAllProjectMcpServers", false}});
  EXPECT_TRUE(approval.enableAll);
}

} // namespace
} // namespace torvik::claude_project_approval_test

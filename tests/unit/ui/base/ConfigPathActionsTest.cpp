/*
 * Checks what happens to a config file's path when it is revealed, copied or opened. Revealing and
 * copying act at once, while opening waits for a yes to a question that holds one path at a time.
 * Kit replaces the three outside effects with lists, so a test reads what was handed on. The
 * failure note and the path just copied clear themselves after a set time, so those tests shorten
 * it and wait for the change signal.
 */
#include "ui/base/ConfigPathActions.h"

#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::config_path_actions_test {
namespace config_path_actions_test {
namespace {

// The callbacks capture this, so a Kit must stay where it was built: in a copy they would still
// fill the first one's lists. The lists stand before actions, so they exist before it and outlive
// it.
struct Kit {
  std::vector<std::string> revealed;
  std::vector<std::string> copied;
  std::vector<std::string> opened;
  ConfigPathActions actions{"/home/ana",
                            {[this](const std::string& path) { revealed.push_back(path); },
                             [this](const std::string& text) { copied.push_back(text); },
                             [this](const std::string& path) { opened.push_back(path); }}};
};

TEST(ConfigPathActions, OpensOnlyThePathAskedAboutAfterYes) {
  Kit kit;
  QSignalSpy changed(&kit.actions, &ConfigPathActions::confirmOpenChanged);
  kit.actions.requestOpen(QStringLiteral("/home/ana/.cursor/mcp.json"));
  EXPECT_EQ(kit.actions.confirmOpen().value(QStringLiteral("path")).toString(),
            QStringLiteral("/home/ana/.cursor/mcp.json"));
  EXPECT_EQ(kit.actions.confirmOpen().value(QStringLiteral("title")).toString(),
            QStringLiteral("Open mcp.json?"));
  // A second question replaces the first: yes opens the later path only.
  kit.actions.requestOpen(QStringLiteral("/home/ana/.codex/config.toml"));
  EXPECT_TRUE(kit.opened.empty());
  kit.actions.answerOpen(true);
  EXPECT_EQ(kit.opened, std::vector<std::string>{"/home/ana/.codex/config.toml"});
  EXPECT_TRUE(kit.actions.confirmOpen().isEmpty());
  // One change each for the first question, its replacement and the answer that cleared it.
  EXPECT_EQ(changed.count(), 3);

  // No, and yes with nothing asked, open nothing.
  kit.actions.requestOpen(QStringLiteral("/home/ana/.cursor/mcp.json"));
  kit.actions.answerOpen(false);
  kit.actions.answerOpen(true);
  // Still the one path from above: the no removed the question, so the yes after it had nothing to
  // open.
  EXPECT_EQ(kit.opened.size(), 1u);
}

TEST(ConfigPathActions, ADismissedQuestionIsGoneAndNoAnswerOpensIt) {
  Kit kit;
  QSignalSpy changed(&kit.actions, &ConfigPathActions::confirmOpenChanged);
  kit.actions.dismissQuestion();
  EXPECT_EQ(changed.count(), 0) << "nothing asked, nothing to redraw";
  kit.actions.requestOpen(QStringLiteral("/home/ana/.cursor/mcp.json"));
  kit.actions.dismissQuestion();
  EXPECT_TRUE(kit.actions.confirmOpen().isEmpty());
  // One for asking and one for dismissing.
  EXPECT_EQ(changed.count(), 2);
  kit.actions.answerOpen(true);
  EXPECT_TRUE(kit.opened.empty());
}

TEST(ConfigPathActions, RevealsCopiesAndShortensPaths) {
  Kit kit;
  kit.actions.revealPath(QStringLiteral("/home/ana/.codex/config.toml"));
  EXPECT_EQ(kit.revealed, std::vector<std::string>{"/home/ana/.codex/config.toml"});
  kit.actions.copyPath(QStringLiteral("/home/ana/.codex/config.toml"));
  kit.actions.copyPaths({QStringLiteral("/a/one.json"), QStringLiteral("/b/two.toml")});
  // copyPaths makes a single clipboard text with one path per line, so two calls leave two
  // entries.
  EXPECT_EQ(kit.copied,
            (std::vector<std::string>{"/home/ana/.codex/config.toml", "/a/one.json\n/b/two.toml"}));
  EXPECT_TRUE(kit.opened.empty());

  struct Case {
    const char* path;
    const char* shown;
  };
  // Only a path inside the home folder is shortened; another user's folder beside it keeps its
  // full form.
  const Case cases[] = {
      {"/home/ana/.codex/config.toml", "~/.codex/config.toml"},
      {"/home/anna/x", "/home/anna/x"},
      {"/etc/mcp.json", "/etc/mcp.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(kit.actions.shortPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.shown));
  }
}

// A path written from the home folder reaches the clipboard, the file manager and the editor in
// full: a shell reads "~", a file dialog or an editor does not.
TEST(ConfigPathActions, APathFromTheHomeFolderIsHandedOnInFull) {
  // "~" means the home folder only at the start, alone or before a slash. "~ana" and a "~" further
  // in are passed on unchanged.
  const struct {
    const char* path;
    const char* full;
  } cases[] = {
      {"~/.config/goose/config.yaml", "/home/ana/.config/goose/config.yaml"},
      {"~", "/home/ana"},
      {"~ana/.codex/config.toml", "~ana/.codex/config.toml"},
      {"/etc/~/mcp.json", "/etc/~/mcp.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A new Kit for each row, so the lists compared below hold this row's calls alone.
    Kit kit;
    const QString path = QString::fromUtf8(c.path);
    kit.actions.copyPath(path);
    kit.actions.copyPaths({path, QStringLiteral("~/.cursor/mcp.json")});
    kit.actions.revealPath(path);
    kit.actions.requestOpen(path);
    kit.actions.answerOpen(true);
    // In a list, each path is expanded by itself before the joining: the second starts with "~" in
    // every row and comes out in full.
    EXPECT_EQ(kit.copied,
              (std::vector<std::string>{c.full, std::string(c.full) + "\n/home/ana/.cursor/mcp.json"}));
    EXPECT_EQ(kit.revealed, std::vector<std::string>{c.full});
    EXPECT_EQ(kit.opened, std::vector<std::string>{c.full});
  }
}

TEST(ConfigPathActions, SaysForAMomentThatNothingCouldShowAFile) {
  Kit kit;
  // Short, so that the test ends soon; the 10000 ms given to wait is only an upper bound for a
  // slow machine.
  kit.actions.setNoteDuration(std::chrono::milliseconds(50));
  QSignalSpy changed(&kit.actions, &ConfigPathActions::noteChanged);
  EXPECT_TRUE(kit.actions.note().isEmpty());
  kit.actions.revealFailed("/home/ana/.codex/config.toml");
  EXPECT_EQ(kit.actions.note(), QStringLiteral("Couldn't show config.toml in a file manager."));
  // A second failure says its own file and starts the moment again.
  kit.actions.revealFailed("/home/ana/.cursor/mcp.json");
  EXPECT_EQ(kit.actions.note(), QStringLiteral("Couldn't show mcp.json in a file manager."));
  // The spy waits for a signal emitted after this call. Both failures have already sent theirs, so
  // this one is the note being cleared.
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_TRUE(kit.actions.note().isEmpty()) << "the note goes by itself";
  // Two failures and one clearing: the restarted time leaves no separate clearing for the first
  // note.
  EXPECT_EQ(changed.count(), 3);
}

// The path just copied, as its row hands it in, so that the row it was copied from says "Copied"
// for a moment; a later copy is the one said.
TEST(ConfigPathActions, KeepsThePathJustCopiedForAMoment) {
  Kit kit;
  kit.actions.setCopiedDuration(std::chrono::milliseconds(50));
  QSignalSpy changed(&kit.actions, &ConfigPathActions::copiedPathChanged);
  EXPECT_TRUE(kit.actions.copiedPath().isEmpty());
  kit.actions.copyPath(QStringLiteral("~/.cursor/mcp.json"));
  // Kept with its "~", although the clipboard receives the expanded path, so a row can compare it
  // with the text it handed in.
  EXPECT_EQ(kit.actions.copiedPath(), QStringLiteral("~/.cursor/mcp.json"));
  kit.actions.copyPath(QStringLiteral("/etc/mcp.json"));
  EXPECT_EQ(kit.actions.copiedPath(), QStringLiteral("/etc/mcp.json"));
  ASSERT_TRUE(changed.wait(10000));
  EXPECT_TRUE(kit.actions.copiedPath().isEmpty()) << "the moment passes by itself";
  // Two copies and one clearing, since the second copy replaced the first path before its moment
  // was over.
  EXPECT_EQ(changed.count(), 3);
}

} // namespace
} // namespace config_path_actions_test
} // namespace torvik::config_path_actions_test

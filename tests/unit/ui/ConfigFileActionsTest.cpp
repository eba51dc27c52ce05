/*
 * Checks how a config file's path is turned into a request to the desktop: opening the file,
 * opening its folder instead, showing it in a file manager or copying its path. A recorder takes
 * the desktop's place, so nothing is launched and each request can be compared. The decision about
 * what may be opened is tested together with the request that follows from it, on real files,
 * links and a pipe in a temporary home.
 */
#include "ui/ConfigFileActions.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::config_file_actions_test {
namespace {

namespace fs = std::filesystem;

// The callbacks hold a pointer to this recorder, so it must outlive the actions made from it and
// must not be moved or copied in between.
struct Recorder {
  QStringList opened;
  QStringList shown;
  QStringList copied;
  bool fileManagerAnswers = true;

  ConfigFileActions actions() {
    ConfigFileActions::Desktop desktop;
    desktop.open = [this](const QUrl& url) {
      opened.append(url.toLocalFile());
      return true;
    };
    desktop.showItem = [this](const QUrl& url) {
      shown.append(url.toLocalFile());
      // Read at the time of the call, so a test can change the answer after the actions were made.
      return fileManagerAnswers;
    };
    desktop.copy = [this](const QString& text) { copied.append(text); };
    return ConfigFileActions(desktop);
  }
};

QString qpath(const fs::path& path) {
  return QString::fromStdString(path.string());
}

TEST(ConfigFileActions, OpensOnlyRegularFilesThatCannotRun) {
  test::TempHome home;
  const fs::path json = home.write(".cursor/mcp.json", "{}");
  const fs::path script = home.write(".cursor/run.sh", "#!/bin/sh\n");
  // One execute bit, the owner's, is enough to make the file count as a program.
  fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
  const fs::path entry = home.write(".local/share/applications/evil.desktop", "[Desktop Entry]\nExec=rm\n");
  const fs::path entryUpper = home.write(".cursor/Evil.DESKTOP", "[Desktop Entry]\n");
  const fs::path linkToEntry = home.path() / ".cursor/config.json";
  fs::create_symlink(entry, linkToEntry);
  const fs::path linkToJson = home.path() / ".cursor/alias.json";
  fs::create_symlink(json, linkToJson);
  const fs::path folder = home.path() / ".cursor";
  const fs::path fifo = home.path() / ".cursor/pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* name;
    fs::path path;
    ConfigFileActions::Opening opening;
    fs::path opened; ///< what the desktop is asked to open
  };
  // For links, the target decides what happens. A link to a plain file opens the target itself,
  // while one to a desktop entry opens the folder that holds the link, not the target's folder. A
  // folder is not opened either; its parent is.
  const Case cases[] = {
      {"a config file", json, ConfigFileActions::Opening::openFile, json},
      {"a link to a config file opens the file it leads to", linkToJson, ConfigFileActions::Opening::openFile,
       json},
      {"an executable file", script, ConfigFileActions::Opening::showFolder, folder},
      {"a desktop entry", entry, ConfigFileActions::Opening::showFolder, entry.parent_path()},
      {"a desktop entry in capitals", entryUpper, ConfigFileActions::Opening::showFolder, folder},
      {"a config name leading to a desktop entry", linkToEntry, ConfigFileActions::Opening::showFolder,
       folder},
      {"a folder", folder, ConfigFileActions::Opening::showFolder, home.path()},
      {"a pipe", fifo, ConfigFileActions::Opening::showFolder, folder},
      {"a missing file", home.path() / ".cursor/gone.json", ConfigFileActions::Opening::showFolder, folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConfigFileActions::opening(qpath(c.path)), c.opening);
    Recorder recorder;
    recorder.actions().open(qpath(c.path));
    // Comparing with a list of one also proves that the file was not opened in addition to its
    // folder.
    EXPECT_EQ(recorder.opened, QStringList{QDir::cleanPath(qpath(c.opened))});
  }
}

TEST(ConfigFileActions, RevealCopyAndTheWarning) {
  test::TempHome home;
  const fs::path json = home.write(".codex/config.toml", "");
  Recorder recorder;
  ConfigFileActions actions = recorder.actions();
  actions.reveal(qpath(json));
  EXPECT_EQ(recorder.shown, QStringList{qpath(json)});
  EXPECT_TRUE(recorder.opened.isEmpty());
  // Without a file manager the folder opens instead.
  recorder.fileManagerAnswers = false;
  actions.reveal(qpath(json));
  // The file's parent is opened, and the first reveal added nothing to this list, so one entry is
  // expected.
  EXPECT_EQ(recorder.opened, QStringList{qpath(json.parent_path())});
  // A path that no longer exists is copied all the same.
  actions.copyText(QStringLiteral("/nowhere/mcp.json"));
  EXPECT_EQ(recorder.copied, QStringList{QStringLiteral("/nowhere/mcp.json")});

  // The title has just the file name; the details below start with the full path.
  EXPECT_EQ(ConfigFileActions::confirmTitle(qpath(json)), QStringLiteral("Open config.toml?"));
  const QString details = ConfigFileActions::details(qpath(json));
  EXPECT_TRUE(details.startsWith(qpath(json) + QStringLiteral("\n\nIt opens in its default app.")));
  EXPECT_TRUE(details.endsWith(QStringLiteral("torvik itself only reads it.")));
}

} // namespace
} // namespace torvik::config_file_actions_test

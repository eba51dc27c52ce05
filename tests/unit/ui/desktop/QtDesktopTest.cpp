/*
 * Checks what the desktop is asked to do when torvik opens an address, opens a file or reveals
 * one, and that text reaches the clipboard. Most tests give the opener an unconnected bus and a
 * function that records what would be launched, so nothing really opens. Revealing tries the file
 * manager on the bus first and falls back to showing the folder, reporting the outcome through a
 * callback. Two tests build the opener without replacements and steer it through PATH, which they
 * restore afterwards.
 */
#include "ui/desktop/QtDesktop.h"

#include "platform/ScopeGuard.h"
#include "process/OwnLaunches.h"
#include "process/ProcProcessTable.h"
#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace torvik::qt_desktop_test {
namespace {

TEST(QtDesktopOpener, OpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.com/docs", true},
      {"http://localhost:8080/", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ssh://host", false},
      {"/usr/bin/xterm", false},
      {"https://", false},
      {"", false},
  };
  // The recorder reports success each time, so a false from tryOpenURL comes from the opener's own
  // check. The size check then shows that a refused address was not launched either.
  std::vector<QUrl> launched;
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    launched.clear();
    EXPECT_EQ(opener.tryOpenURL(c.url), c.opens);
    EXPECT_EQ(launched.size(), c.opens ? 1u : 0u);
  }
}

TEST(QtDesktopOpener, OpensOnlyRegularFilesThatCannotRunAndShowsTheFolderOfAnythingElse) {
  namespace fs = std::filesystem;
  test::TempHome home;
  const fs::path folder = home.path() / ".cursor";
  const fs::path config = home.write(".cursor/mcp.json", "{}");
  const fs::path script = home.write(".cursor/run.sh", "#!/bin/sh\n");
  ::chmod(script.c_str(), 0700);
  const fs::path entry = home.write(".local/share/applications/evil.desktop", "[Desktop Entry]\nExec=rm\n");
  const fs::path entryUpper = home.write(".cursor/Evil.DESKTOP", "[Desktop Entry]\n");
  // The name looks like a plain config file, but it leads to a desktop entry in another folder.
  // The decision has to follow the link, while the folder shown is the one that holds the link.
  const fs::path linkToEntry = folder / "config.json";
  fs::create_symlink(entry, linkToEntry);
  const fs::path linkToConfig = folder / "alias.json";
  fs::create_symlink(config, linkToConfig);
  // Neither executable nor a desktop entry, yet not a regular file: a program opening it to read
  // would block until something wrote to it.
  const fs::path fifo = folder / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    const char* name;
    std::string path;
    bool opensItself;
    std::optional<fs::path> launched; ///< what the desktop is asked to open; none: nothing
  };
  // When the file itself may not be opened, its parent folder is launched instead. If that folder
  // is missing too, or the path is relative or empty, nothing is launched.
  const Case cases[] = {
      {"a config file", config.string(), true, config},
      {"a link to a config file opens the file it leads to", linkToConfig.string(), true, config},
      {"an executable file", script.string(), false, folder},
      {"a desktop entry", entry.string(), false, entry.parent_path()},
      {"a desktop entry in capitals", entryUpper.string(), false, folder},
      {"a config name leading to a desktop entry", linkToEntry.string(), false, folder},
      {"a folder", folder.string(), false, home.path()},
      {"a pipe", fifo.string(), false, folder},
      {"a missing file", (folder / "gone.json").string(), false, folder},
      {"a missing folder", (home.path() / "gone/mcp.json").string(), false, std::nullopt},
      {"a relative path", "mcp.json", false, std::nullopt},
      {"an empty path", "", false, std::nullopt},
  };
  std::vector<QUrl> launched;
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launched.clear();
    EXPECT_EQ(QtDesktopOpener::isOpenableFile(c.path), c.opensItself);
    // True covers the fallback as well: it says that something was launched, not that the file
    // itself was.
    EXPECT_EQ(opener.tryOpenFile(c.path), c.launched.has_value());
    if (c.launched) {
      ASSERT_EQ(launched.size(), 1u);
      // A file opens where it really is; a folder as the path names it.
      const fs::path expected = c.opensItself ? fs::canonical(*c.launched) : c.launched->lexically_normal();
      EXPECT_EQ(launched[0].toLocalFile().toStdString(), expected.string());
    } else {
      EXPECT_TRUE(launched.empty());
    }
  }
}

/// A stand-in for xdg-open: records the folders it is asked to show and answers `shows`.
struct FolderShower {
  bool shows = true;
  std::vector<std::string> folders;
  // The function keeps a pointer to this object, which must therefore outlive the opener. It also
  // means that a later change to shows affects an opener already built.
  QtDesktopOpener::ShowFolder function() {
    return [this](const QString& folder, DesktopOpener::Shown shown) {
      folders.push_back(folder.toStdString());
      shown(shows);
    };
  }
};

/// What the opener told of one reveal; none until it told.
struct Told {
  // Empty and false differ: empty means no answer yet, false means that nothing showed the file.
  std::optional<bool> shown;
  // The object must stay alive until the answer has come, which may be after the reveal call
  // returned.
  DesktopOpener::Shown function() {
    return [this](bool showed) { shown = showed; };
  }
};

TEST(QtDesktopOpener, RevealsAFileByShowingItsFolderWithoutAFileManager) {
  test::TempHome home;
  const auto config = home.write("agent/mcp.json", "{}");
  std::vector<QUrl> launched;
  FolderShower shower;
  // With no bus to ask, the opener turns to the folder within the call itself, so the answer can
  // be checked without waiting.
  QtDesktopOpener opener(
      QDBusConnection(QStringLiteral("none")),
      [&](const QUrl& url) {
        launched.push_back(url);
        return true;
      },
      shower.function());
  Told told;
  EXPECT_TRUE(opener.tryRevealFile(config.string(), told.function()));
  EXPECT_EQ(shower.folders, std::vector<std::string>{(home.path() / "agent").string()});
  EXPECT_EQ(told.shown, true);
  EXPECT_TRUE(launched.empty()) << "the folder is shown as a folder, not launched";

  // Nothing shows the folder: the caller hears so.
  shower.shows = false;
  Told notShown;
  opener.revealFileThen(config.string(), notShown.function());
  EXPECT_EQ(notShown.shown, false);

  // A path that names nothing shows nothing, and says so later, on the loop.
  Told missing;
  EXPECT_FALSE(opener.tryRevealFile((home.path() / "missing").string(), missing.function()));
  EXPECT_FALSE(missing.shown.has_value());
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return missing.shown.has_value(); }));
  EXPECT_EQ(missing.shown, false);
  // The two reveals of the existing file account for both entries; the missing path added none.
  EXPECT_EQ(shower.folders.size(), 2u);
}

TEST(QtDesktopOpener, RevealsAFileInTheFileManagerWithoutWaitingForIt) {
  test::TempHome home;
  const auto config = home.write("agent/mcp.json", "{}");
  test::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  FolderShower shower;

  // No file manager on the bus: the refusal arrives later and shows the folder.
  {
    QtDesktopOpener opener(bus.connect(QStringLiteral("app")), {}, shower.function());
    Told told;
    // True means that the reveal was started. Whether anything was shown comes only through the
    // callback.
    EXPECT_TRUE(opener.tryRevealFile(config.string(), told.function()));
    EXPECT_FALSE(told.shown.has_value()) << "nothing waits for the bus";
    ASSERT_TRUE(test::ViewHarness::waitFor([&] { return told.shown.has_value(); }));
    EXPECT_EQ(shower.folders, std::vector<std::string>{(home.path() / "agent").string()});
    EXPECT_EQ(told.shown, true);
  }

  // A file manager shows the file itself; no folder is shown.
  shower.folders.clear();
  test::FakeFileManager manager;
  QDBusConnection server = bus.connect(QStringLiteral("files"));
  // The object is registered before the service name, so whoever finds the name on the bus also
  // finds the object behind it.
  server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                        QDBusConnection::ExportAllSlots);
  server.registerService(QStringLiteral("org.freedesktop.FileManager1"));
  // A connection name of its own keeps this opener apart from the one in the block above.
  QtDesktopOpener opener(bus.connect(QStringLiteral("app2")), {}, shower.function());
  Told told;
  EXPECT_TRUE(opener.tryRevealFile(config.string(), told.function()));
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return told.shown.has_value(); }));
  EXPECT_EQ(told.shown, true);
  ASSERT_EQ(manager.shown.size(), 1u);
  // The file manager is handed file URLs, not bare paths.
  EXPECT_EQ(manager.shown[0],
            QStringList{QUrl::fromLocalFile(QString::fromStdString(config.string())).toString()});
  EXPECT_TRUE(shower.folders.empty());
}

TEST(QtDesktopOpener, SaysNothingShowedAFileWithNeitherAFileManagerNorXdgOpen) {
  test::TempHome home;
  const auto config = home.write("agent/mcp.json", "{}");
  const auto empty = home.path() / "bin";
  // The folder must exist and stay empty: it becomes the whole PATH, so a search for xdg-open
  // finds nothing.
  std::filesystem::create_directories(empty);
  test::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  // The application's own opener, as it runs: xdg-open looked for on a PATH that has none.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray::fromStdString(empty.string()));
  // Restores PATH also when a failed ASSERT leaves the test early; otherwise later tests in the
  // process would run with the changed one.
  const ScopeGuard restore([&path] { qputenv("PATH", path); });
  QtDesktopOpener opener(bus.connect(QStringLiteral("app")));
  Told told;
  EXPECT_TRUE(opener.tryRevealFile(config.string(), told.function()));
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return told.shown.has_value(); }));
  EXPECT_EQ(told.shown, false);
}

// The application's own opener hands a web address and a file (by its path) to xdg-open, each as
// one argument, as a program opened for the user: what it starts is torvik's own launch, never a
// server's leftover, even where it cleared its environment.
TEST(QtDesktopOpener, OpensAddressesAndFilesWithXdgOpenAsProgramsOfTheUser) {
  test::TempHome home;
  const auto config = home.write("agent/my config.json", "{}");
  // Stands in for xdg-open. It notes its argument count and first argument, then leaves a long
  // sleep running with an emptied environment and notes that process's id. The line in asked is
  // written before the one in opened, so two ids in opened mean that both requests are fully
  // recorded.
  const auto xdgOpen = home.write("bin/xdg-open", "#!/bin/sh\n"
                                                  "dir=$(dirname \"$0\")\n"
                                                  "printf '%s|%s\\n' \"$#\" \"$1\" >>\"$dir/asked\"\n"
                                                  "env -i /bin/sleep 100031 </dev/null >/dev/null 2>&1 &\n"
                                                  "echo $! >>\"$dir/opened\"\n");
  ::chmod(xdgOpen.c_str(), 0700);
  const QByteArray path = qgetenv("PATH");
  // The system folders stay on PATH because the script itself calls dirname and env.
  qputenv("PATH", QByteArray::fromStdString(xdgOpen.parent_path().string() + ":/usr/bin:/bin"));
  const ScopeGuard restore([&path] { qputenv("PATH", path); });
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")));
  EXPECT_TRUE(opener.tryOpenURL("https://example.com/docs?q=a%20b"));
  EXPECT_TRUE(opener.tryOpenFile(config.string()));

  // A file that does not exist yet reads as no lines, so this can be polled before the script has
  // run.
  const auto lines = [&](const char* name) {
    std::vector<std::string> read;
    std::ifstream file(xdgOpen.parent_path() / name);
    for (std::string line; std::getline(file, line);) {
      read.push_back(line);
    }
    return read;
  };
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return lines("opened").size() == 2; }, 30000));
  // The two run side by side, in either order.
  auto asked = lines("asked");
  std::sort(asked.begin(), asked.end());
  // The leading 1 is the argument count: the space in "my config.json" did not split the path, and
  // %20 in the address arrived undecoded.
  EXPECT_EQ(asked, (std::vector<std::string>{"1|" + config.string(), "1|https://example.com/docs?q=a%20b"}));
  const ProcProcessTable table;
  for (const auto& opened : lines("opened")) {
    const pid_t pid = std::stoi(opened);
    // Right after the fork the process still has the environment it inherited; it loses the
    // variable only once env has replaced itself with sleep. Checking before that would not
    // exercise the case meant here.
    EXPECT_TRUE(
        test::ViewHarness::waitFor([&] { return !table.variableOf(pid, OwnLaunches::kVariable); }, 30000))
        << "it cleared its environment once it ran";
    // The variable is gone by now, so the launch has to be recognised by something other than the
    // process's own environment.
    EXPECT_TRUE(OwnLaunches::isOwn(pid, table));
    ::kill(pid, SIGKILL);
  }
}

TEST(QtDesktopOpener, ThePanelsOpenerKeepsTheSameChecks) {
  test::TempHome home;
  const auto script = home.write("run.sh", "#!/bin/sh\n");
  ::chmod(script.c_str(), 0700);
  std::vector<QUrl> launched;
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  // The calls go through the base interface, the way a panel holding only a DesktopOpener would
  // make them. Their outcome is read from the recorder alone, which is not cleared in between, so
  // the counts add up.
  DesktopOpener& panelOpener = opener;
  panelOpener.openURL("file:///etc/passwd");
  EXPECT_TRUE(launched.empty());
  panelOpener.openFile(script.string());
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].toLocalFile().toStdString(), home.path().string()) << "its folder, never the program";
  panelOpener.openURL("https://example.com/");
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[1], QUrl(QStringLiteral("https://example.com/")));
}

TEST(QtClipboard, PutsPlainTextOnTheClipboard) {
  QtClipboard qtClipboard;
  Clipboard& clipboard = qtClipboard;
  // The bullet lies outside ASCII, so the comparison would fail if the bytes were not read as
  // UTF-8.
  clipboard.setText("copied • text");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied • text"));
}

} // namespace
} // namespace torvik::qt_desktop_test

/*
 * Checks the opener that hands links and files to the desktop, and the clipboard next to it. Each
 * request passes a check first, by scheme and host for links and by file type for files, and then
 * reaches a launch callback that the tests replace with a recorder. Revealing a file goes over
 * D-Bus to a file manager and falls back to launching the folder. Some tests use an unconnected
 * bus, where the fallback happens at once, and one uses a private bus, where it comes later.
 */
#include "ui/QtDesktop.h"

#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::qt_desktop_test {
namespace {

TEST(QtDesktopOpener, OpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool opens;
  };
  // The scheme is compared without regard to case, but it is not enough by itself: a web scheme
  // without a host is refused, and so is a bare path.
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
  std::vector<QUrl> launched;
  // The name belongs to no open connection, so nothing here can reach a real bus.
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    launched.clear();
    EXPECT_EQ(opener.tryOpenURL(c.url), c.opens);
    // The count is checked along with the returned value, so a refused address must not have been
    // launched either.
    EXPECT_EQ(launched.size(), c.opens ? 1u : 0u);
  }
}

TEST(QtDesktopOpener, OpensOnlyRegularFilesThatAreNotPrograms) {
  test::TempHome home;
  const auto config = home.write("mcp.json", "{}");
  const auto script = home.write("run.sh", "#!/bin/sh\n");
  ::chmod(script.c_str(), 0700);
  const auto entry = home.write("evil.desktop", "[Desktop Entry]\n");
  const auto fifo = home.path() / "pipe";
  // A pipe has neither an execute bit nor a telling name, so the file type itself must be checked.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(config, home.path() / "link.json");

  struct Case {
    std::string path;
    bool opens;
  };
  // The last row is refused for being a relative path, which would depend on the working
  // directory. The link is accepted because it leads to a plain config file.
  const Case cases[] = {
      {config.string(), true},
      {(home.path() / "link.json").string(), true},
      {script.string(), false},
      {entry.string(), false},
      {fifo.string(), false},
      {home.path().string(), false},
      {(home.path() / "missing.json").string(), false},
      {"mcp.json", false},
  };
  std::vector<QUrl> launched;
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    launched.clear();
    EXPECT_EQ(opener.tryOpenFile(c.path), c.opens);
    if (c.opens) {
      ASSERT_EQ(launched.size(), 1u);
      // For the link, the path launched is the link's own, not that of the file it leads to.
      EXPECT_EQ(launched[0].toLocalFile().toStdString(), c.path);
    } else {
      EXPECT_TRUE(launched.empty());
    }
  }
}

TEST(QtDesktopOpener, RevealsAFileByOpeningItsFolderWithoutAFileManager) {
  test::TempHome home;
  const auto config = home.write("agent/mcp.json", "{}");
  std::vector<QUrl> launched;
  QtDesktopOpener opener(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  });
  EXPECT_TRUE(opener.tryRevealFile(config.string()));
  // There is no wait because without a connection the fallback runs inside the call.
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].toLocalFile().toStdString(), (home.path() / "agent").string());
  // A missing file is refused, although the folder it would be in exists.
  EXPECT_FALSE(opener.tryRevealFile((home.path() / "missing").string()));
}

TEST(QtDesktopOpener, RevealsAFileInTheFileManagerWithoutWaitingForIt) {
  test::TempHome home;
  const auto config = home.write("agent/mcp.json", "{}");
  test::PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  std::vector<QUrl> launched;
  auto launch = [&](const QUrl& url) {
    launched.push_back(url);
    return true;
  };

  // No file manager on the bus: the refusal arrives later and opens the folder.
  {
    QtDesktopOpener opener(bus.connect(QStringLiteral("app")), launch);
    // Returns true before anyone has answered: the request was sent, and its outcome is handled
    // later.
    EXPECT_TRUE(opener.tryRevealFile(config.string()));
    ASSERT_TRUE(test::ViewHarness::waitFor([&] { return !launched.empty(); }));
    EXPECT_EQ(launched[0].toLocalFile().toStdString(), (home.path() / "agent").string());
  }

  // A file manager shows the file itself; no folder is opened.
  launched.clear();
  test::FakeFileManager manager;
  QDBusConnection server = bus.connect(QStringLiteral("files"));
  server.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                        QDBusConnection::ExportAllSlots);
  server.registerService(QStringLiteral("org.freedesktop.FileManager1"));
  QtDesktopOpener opener(bus.connect(QStringLiteral("app2")), launch);
  EXPECT_TRUE(opener.tryRevealFile(config.string()));
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return !manager.shown.empty(); }));
  // The file manager's interface takes URLs, so the path must arrive with its file scheme.
  EXPECT_EQ(manager.shown[0],
            QStringList{QUrl::fromLocalFile(QString::fromStdString(config.string())).toString()});
  // Checked after the manager has received the call, when a wrongly launched folder would already
  // be on the list if it had been opened along with it.
  EXPECT_TRUE(launched.empty());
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
  // Calls through the interface return nothing to check, so the recorded launches are the evidence
  // that both requests were refused.
  DesktopOpener& panelOpener = opener;
  panelOpener.openURL("file:///etc/passwd");
  panelOpener.openFile(script.string());
  EXPECT_TRUE(launched.empty());
  panelOpener.openURL("https://example.com/");
  // One launch in all shows that the refused requests did not arrive late.
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], QUrl(QStringLiteral("https://example.com/")));
}

TEST(QtClipboard, PutsPlainTextOnTheClipboard) {
  QtClipboard qtClipboard;
  Clipboard& clipboard = qtClipboard;
  // The bullet is not ASCII, so this also checks that the text is read as UTF-8.
  clipboard.setText("copied • text");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied • text"));
}

} // namespace
} // namespace torvik::qt_desktop_test

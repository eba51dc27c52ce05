#include "engine/DesktopApps.h"

#include "engine/DesktopEntry.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::desktop_apps_test {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ReadsTheKeysOfItsOwnGroup) {
  const auto entry = DesktopEntry::parse("# comment\n"
                                         "[Desktop Entry]\r\n"
                                         "Type=Application\n"
                                         "Name = Cursor\n"
                                         "Name[de]=Zeiger\n"
                                         "Exec=\"/opt/My Apps/cursor\" --no-sandbox %U\n"
                                         "[Desktop Action new]\n"
                                         "Exec=/other/program\n"
                                         "Name=Other\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->type, "Application");
  EXPECT_EQ(entry->name, "Cursor");
  EXPECT_EQ(entry->exec, (std::vector<std::string>{"/opt/My Apps/cursor", "--no-sandbox", "%U"}));
  EXPECT_FALSE(entry->hidden);
  EXPECT_EQ(entry->program(), "/opt/My Apps/cursor");

  EXPECT_EQ(DesktopEntry::parse("[Other]\nName=x\n"), std::nullopt);
  EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nHidden=true\n")->hidden);
}

TEST(DesktopEntry, ExecWordsAndTheProgram) {
  struct Case {
    const char* exec;
    std::vector<std::string> words;
    std::optional<std::string> program;
  };
  const Case cases[] = {
      {"code --unity-launch %F", {"code", "--unity-launch", "%F"}, "code"},
      {"\"/opt/a \\\"b\\\"/run\" x", {"/opt/a \"b\"/run", "x"}, "/opt/a \"b\"/run"},
      {"env GDK_BACKEND=x11 /usr/share/app/app %u",
       {"env", "GDK_BACKEND=x11", "/usr/share/app/app", "%u"},
       "/usr/share/app/app"},
      {"/usr/bin/env -i A=1 prog", {"/usr/bin/env", "-i", "A=1", "prog"}, "prog"},
      {"  ", {}, std::nullopt},
      {"env A=1", {"env", "A=1"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exec);
    const auto words = DesktopEntry::splitExec(DesktopEntry::unescapedValue(c.exec));
    EXPECT_EQ(words, c.words);
    DesktopEntry entry;
    entry.exec = words;
    EXPECT_EQ(entry.program(), c.program);
  }
  EXPECT_EQ(DesktopEntry::unescapedValue("a\\sb\\\\c\\td"), "a b\\c\td");
}

TEST(DesktopApps, InstallFolderOfAProgram) {
  struct Case {
    const char* program;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"/opt/Cursor/cursor", "/opt/Cursor"},
      {"/usr/share/code/code", "/usr/share/code"},
      {"/usr/share/code/bin/code", "/usr/share/code"},
      {"/usr/lib/firefox/firefox", "/usr/lib/firefox"},
      {"/home/ana/Apps/Tool/tool", "/home/ana/Apps/Tool"},
      {"/usr/bin/gedit", std::nullopt},
      {"/usr/local/bin/tool", std::nullopt},
      {"/usr/games/sol", std::nullopt},
      {"/opt/tool", std::nullopt},
      {"/home/ana/bin/tool", std::nullopt},
      {"/home/ana/.local/bin/tool", std::nullopt},
      {"/home/ana/Apps/Cursor-1.0.AppImage", std::nullopt},
      {"/tmp/.mount_CursorXy/cursor", std::nullopt},
      {"relative/tool", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(DesktopApps::installFolder(c.program, "/home/ana"), c.folder);
  }
}

TEST(DesktopApps, ApplicationFoldersFollowTheXdgVariables) {
  EXPECT_EQ(DesktopApps::applicationFolders({}, "/home/ana"),
            (std::vector<fs::path>{"/home/ana/.local/share/applications", "/usr/local/share/applications",
                                   "/usr/share/applications"}));
  EXPECT_EQ(DesktopApps::applicationFolders(
                {{"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a:relative::/b/"}}, "/home/ana"),
            (std::vector<fs::path>{"/data/applications", "/a/applications", "/b/applications"}));
}

class DesktopAppsCatalog : public ::testing::Test {
protected:
  void SetUp() override {
    program("opt/Alpha/alpha");
    program("opt/Beta/bin/beta");
    program("opt/Beta/tools/helper");
    fs::create_directories(home.path() / "usr/bin");
    fs::create_symlink(home.path() / "opt/Beta/bin/beta", home.path() / "usr/bin/beta");
  }

  fs::path program(const std::string& relative) {
    const auto path = home.write(relative, "#!/bin/sh\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  void entry(const std::string& folder, const std::string& file, const std::string& body) {
    home.write(folder + "/" + file, "[Desktop Entry]\nType=Application\n" + body);
  }
  DesktopApps catalog() {
    return DesktopApps({home.path() / "user/applications", home.path() / "system/applications"},
                       home.path().string(), [this](const std::string& word) -> std::optional<std::string> {
                         const auto path = home.path() / "usr/bin" / word;
                         return fs::exists(path) ? std::optional(path.string()) : std::nullopt;
                       });
  }

  test::TempHome home;
};

TEST_F(DesktopAppsCatalog, ReadsEntriesInPrecedenceOrder) {
  const std::string root = home.path().string();
  entry("user/applications", "alpha.desktop", "Name=Alpha Mine\nExec=" + root + "/opt/Alpha/alpha %U\n");
  entry("system/applications", "alpha.desktop", "Name=Alpha System\nExec=" + root + "/opt/Alpha/alpha\n");
  entry("system/applications", "vendor/beta.desktop", "Name=Beta\nExec=beta --new-window\n");
  entry("system/applications", "gone.desktop", "Name=Gone\nExec=" + root + "/opt/Alpha/alpha\nHidden=true\n");
  entry("user/applications", "link.desktop", "Type=Link\nName=L\nExec=" + root + "/opt/Alpha/alpha\n");
  entry("system/applications", "missing.desktop", "Name=Missing\nExec=/nowhere/at/all\n");
  home.write("system/applications/readme.txt", "not an entry");

  const auto apps = catalog().apps();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0], (DesktopApp{"alpha", "Alpha Mine", root + "/opt/Alpha", root + "/opt/Alpha/alpha"}));
  EXPECT_EQ(apps[1], (DesktopApp{"vendor-beta", "Beta", root + "/opt/Beta", root + "/opt/Beta/bin/beta"}))
      << "a bare program is found on the search path and followed through its link";

  const auto c = catalog();
  EXPECT_EQ(c.outermostInstallFolder(root + "/opt/Beta/tools/helper"), root + "/opt/Beta");
  EXPECT_EQ(c.outermostInstallFolder(root + "/opt/Beta"), root + "/opt/Beta");
  EXPECT_EQ(c.outermostInstallFolder(root + "/opt/BetaX/tool"), std::nullopt);
  EXPECT_EQ(c.appAt(root + "/opt/Alpha")->id, "alpha");
  EXPECT_EQ(c.appWithID("vendor-beta")->name, "Beta");
  EXPECT_EQ(c.appWithID("gone"), std::nullopt);
}

TEST_F(DesktopAppsCatalog, SeesAnEntryInstalledLater) {
  const auto apps = catalog();
  EXPECT_TRUE(apps.apps().empty());
  entry("user/applications", "alpha.desktop",
        "Name=Alpha\nExec=" + home.path().string() + "/opt/Alpha/alpha\n");
  EXPECT_EQ(apps.apps().size(), 1u);
}

} // namespace
} // namespace torvik::desktop_apps_test

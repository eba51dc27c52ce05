/*
 * Checks how a command name becomes a path, how a child's PATH is put together and how launch
 * commands are normalised. Each test builds a Fixture, whose fake system supplies the home folder
 * and variables and whose callback stands in for the file system. Since the callback records what
 * it is asked, tests can check the search order as well as the result.
 */
#include "process/PathResolver.h"

#include "support/ProcessTestServices.h"

#include <gtest/gtest.h>
#include <set>

namespace torvik::path_resolver_test {
namespace {

// A resolver over a made-up home and file system: only the listed paths are executables, and every
// path asked about is recorded.
struct Fixture {
  explicit Fixture(std::set<std::string> executables = {}) : m_executables(std::move(executables)) {
    system.m_home = "/home/ana";
  }
  // The callback holds a pointer to this fixture, so the fixture must outlive the resolver it
  // returns.
  PathResolver make() {
    return PathResolver(system, shell, [this](const std::string& path) {
      asked.push_back(path);
      return m_executables.count(path) != 0;
    });
  }

  test::FakeSystemEnvironment system;
  CloneLauncher launcher;
  ProcProcessTable table;
  // Built from the three members above, so it has to be declared after them.
  ShellEnvironment shell{system, launcher, table};
  std::vector<std::string> asked;

private:
  std::set<std::string> m_executables;
};

TEST(PathResolver, CommonBinFoldersInTheirOrder) {
  Fixture fixture;
  EXPECT_EQ(fixture.make().commonBinPaths(),
            (std::vector<std::string>{"/opt/homebrew/bin", "/usr/local/bin", "/home/ana/.local/bin",
                                      "/usr/bin", "/bin"}));
}

TEST(PathResolver, SearchesTheEntryPathThenTheCommonFolders) {
  Fixture fixture;
  const auto resolver = fixture.make();
  // Nothing is executable here, so each candidate is tried and the bare name comes back unchanged.
  EXPECT_EQ(resolver.resolveCommand("npx", {{"PATH", "/custom/bin"}}), "npx");
  EXPECT_EQ(fixture.asked,
            (std::vector<std::string>{"/custom/bin/npx", "/opt/homebrew/bin/npx", "/usr/local/bin/npx",
                                      "/home/ana/.local/bin/npx", "/usr/bin/npx", "/bin/npx"}));
}

TEST(PathResolver, FindsTheFirstExecutable) {
  Fixture fixture({"/usr/local/bin/uvx"});
  // The search stops at the first hit, so /bin is never asked. /usr/bin stands in both the entry's
  // PATH and the common folders, but is asked only once.
  EXPECT_EQ(fixture.make().resolveCommand("uvx", {{"PATH", "~/tools:/usr/bin"}}), "/usr/local/bin/uvx");
  EXPECT_EQ(fixture.asked, (std::vector<std::string>{"/home/ana/tools/uvx", "/usr/bin/uvx",
                                                     "/opt/homebrew/bin/uvx", "/usr/local/bin/uvx"}));

  // With both files present the entry's PATH decides: /usr/bin comes before /usr/local/bin, the
  // reverse of the common order.
  Fixture both({"/usr/local/bin/uvx", "/usr/bin/uvx"});
  EXPECT_EQ(both.make().resolveCommand("uvx", {{"PATH", "~/tools:/usr/bin"}}), "/usr/bin/uvx");
}

TEST(PathResolver, LeavesPathsAloneAndExpandsOnlyALeadingTilde) {
  Fixture fixture;
  const auto resolver = fixture.make();
  // A command with a slash is not searched for, which the empty record at the end proves.
  EXPECT_EQ(resolver.resolveCommand("~/bin/server", {}), "/home/ana/bin/server");
  EXPECT_EQ(resolver.resolveCommand("./run.sh", {}), "./run.sh");
  EXPECT_EQ(resolver.resolveCommand("~ana/run", {}), "~ana/run");
  EXPECT_TRUE(fixture.asked.empty());
}

TEST(PathResolver, WithoutAnyPathSearchesOnlyTheCommonFolders) {
  Fixture fixture;
  // The variables hold no PATH, so the five common folders are all that is left to ask.
  fixture.system.m_variables = {{"HOME", "/home/ana"}};
  const auto resolver = fixture.make();
  resolver.resolveCommand("node", {});
  EXPECT_EQ(fixture.asked.size(), 5u);
  EXPECT_EQ(fixture.asked.front(), "/opt/homebrew/bin/node");
}

TEST(PathResolver, UsesTheProcessPathWhileNothingIsCaptured) {
  Fixture fixture;
  fixture.system.m_variables = {{"PATH", "/snap/bin"}};
  const auto resolver = fixture.make();
  // The test only means something while no shell environment has been captured. The entry has
  // variables but no PATH, so the process's own is used.
  ASSERT_FALSE(fixture.shell.captured());
  resolver.resolveCommand("node", {{"API_KEY", "x"}});
  EXPECT_EQ(fixture.asked.front(), "/snap/bin/node");
}

TEST(PathResolver, BuildsTheChildPath) {
  struct Case {
    const char* name;
    TextMap base;
    TextMap entry;
    std::string path;
  };
  // Missing common folders go in front when the base starts with system folders, and behind when
  // it starts with folders of its own. In the second case /opt/homebrew/bin is already present and
  // keeps its last place, so only two folders are added. Empty parts, as in "/a::/b", vanish, and
  // no folder is listed twice.
  const Case cases[] = {
      {"no base path", {}, {}, "/opt/homebrew/bin:/usr/local/bin:/home/ana/.local/bin:/usr/bin:/bin"},
      {"system folders first in the base",
       {{"PATH", "/usr/bin:/bin:/opt/homebrew/bin"}},
       {},
       "/usr/local/bin:/home/ana/.local/bin:/usr/bin:/bin:/opt/homebrew/bin"},
      {"own folders stay first",
       {{"PATH", "/a::/b"}},
       {},
       "/a:/b:/opt/homebrew/bin:/usr/local/bin:/home/ana/.local/bin:/usr/bin:/bin"},
      {"entry path first, then the common folders",
       {{"PATH", "/usr/bin"}},
       {{"PATH", "~/bin:/x"}},
       "/home/ana/bin:/x:/opt/homebrew/bin:/usr/local/bin:/home/ana/.local/bin:/usr/bin:/bin"},
  };
  Fixture fixture;
  const auto resolver = fixture.make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolver.processEnvironment(c.entry, c.base).at("PATH"), c.path);
  }
}

TEST(PathResolver, ExpandsTheEntryVariablesOverTheBase) {
  Fixture fixture;
  // The entry's DATA wins over the base's, LANG passes through, and a tilde inside a value is left
  // alone.
  const auto environment = fixture.make().processEnvironment({{"DATA", "~/data"}, {"TOKEN", "a~b"}},
                                                             {{"DATA", "old"}, {"LANG", "C"}});
  EXPECT_EQ(environment.at("DATA"), "/home/ana/data");
  EXPECT_EQ(environment.at("TOKEN"), "a~b");
  EXPECT_EQ(environment.at("LANG"), "C");
}

TEST(PathResolver, NormalisesLaunchCommands) {
  Fixture fixture;
  const auto resolver = fixture.make();
  // Surrounding spaces and a common folder are dropped. /srv/tools is not a common folder, so that
  // path stays whole, and a trailing newline is not trimmed like a space.
  EXPECT_EQ(resolver.normalizedLaunchCommand(" /opt/homebrew/bin/npx "), "npx");
  EXPECT_EQ(resolver.normalizedLaunchCommand("~/.local/bin/uvx"), "uvx");
  EXPECT_EQ(resolver.normalizedLaunchCommand("/srv/tools/npx"), "/srv/tools/npx");
  EXPECT_EQ(resolver.normalizedLaunchCommand("npx\n"), "npx\n");
}

} // namespace
} // namespace torvik::path_resolver_test

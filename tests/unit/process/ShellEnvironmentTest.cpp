#include "process/ShellEnvironment.h"

#include "process/AdoptedChildren.h"
#include "process/ChildMarker.h"
#include "support/ProcessTestServices.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace torvik::shell_environment_test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

std::string capture(std::string_view entries) {
  return std::string("motd: welcome\n") + std::string(ShellEnvironment::kMarker) + '\0' +
         std::string(entries);
}

TEST(ShellEnvironment, ParsesTheEntriesAfterTheMarker) {
  const auto parsed = ShellEnvironment::parse(capture("A=1\0=x\0B\0C=a=b\0\0MULTI=x\ny\0"s));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (TextMap{{"A", "1"}, {"C", "a=b"}, {"MULTI", "x\ny"}}));
  EXPECT_EQ(ShellEnvironment::parse("A=1\0B=2"s), std::nullopt);
  EXPECT_EQ(ShellEnvironment::parse(capture("")), std::nullopt);
  EXPECT_EQ(ShellEnvironment::parse(capture("A=1\0A=2\0"s)), (TextMap{{"A", "2"}}));
}

TEST(ShellEnvironment, MergeKeepsSessionKeysAndANonEmptyPathAndDropsChildMarks) {
  const TextMap process{{"TERM", "dumb"},
                        {"SHLVL", "1"},
                        {"PATH", "/usr/bin"},
                        {"LANG", "C"},
                        {ChildMarker::kVariable, "1-2-3"}};
  const TextMap login{{"TERM", "xterm"}, {"SHLVL", "3"}, {"PATH", ""},
                      {"LANG", "de_DE"}, {"EMPTY", ""},  {ChildMarker::kVariable, "4-5-6"}};
  EXPECT_EQ(
      ShellEnvironment::merge(process, login),
      (TextMap{{"TERM", "dumb"}, {"SHLVL", "1"}, {"PATH", "/usr/bin"}, {"LANG", "de_DE"}, {"EMPTY", ""}}));
  EXPECT_EQ(ShellEnvironment::sessionKeys().size(), 10u);
}

// A made-up login shell in a temporary home, run as the account's shell.
struct ShellFixture {
  ShellFixture() : services(home.path()) {}

  std::string writeShell(std::string_view body) {
    const auto path = home.write("bin/fake-shell", std::string("#!/bin/sh\n") + std::string(body));
    ::chmod(path.c_str(), 0755);
    services.system.m_shell = path.string();
    return path.string();
  }

  test::TempHome home;
  test::ProcessTestServices services;
};

TEST(ShellEnvironment, ChoosesTheAccountShellThenSHELLThenBinSh) {
  ShellFixture fixture;
  auto& system = fixture.services.system;
  const std::string own = fixture.writeShell("exit 0\n");
  EXPECT_EQ(fixture.services.shell.loginShell(), own);
  system.m_shell = "/no/such/zsh";
  system.m_variables["SHELL"] = own;
  EXPECT_EQ(fixture.services.shell.loginShell(), own);
  system.m_shell.reset();
  system.m_variables["SHELL"] = "/no/such/zsh";
  EXPECT_EQ(fixture.services.shell.loginShell(), "/bin/sh");
}

TEST(ShellEnvironment, ReadsTheLoginEnvironmentThroughAPipe) {
  ShellFixture fixture;
  // Arguments: -l -i -c <command>. The shell prints noise first, like a start-up file would.
  const std::string shell = fixture.writeShell("echo 'Last login: today'\n"
                                               "export FROM_RC='line one\nline two'\n"
                                               "export LEADER=\"$(cut -d' ' -f6 /proc/$$/stat)\" SELF=$$\n"
                                               "[ \"$1 $2 $3\" = '-l -i -c' ] || exit 3\n"
                                               "exec /bin/sh -c \"$4\"\n");
  const auto environment = fixture.services.shell.read(shell, 5s);
  ASSERT_TRUE(environment);
  EXPECT_EQ(environment->at("FROM_RC"), "line one\nline two");
  EXPECT_EQ(environment->at("HOME"), fixture.home.path().string());
  EXPECT_EQ(environment->at("PWD"), fixture.home.path().string());
  // The shell leads a session of its own: no terminal can stop it.
  EXPECT_EQ(environment->at("LEADER"), environment->at("SELF"));
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ShellEnvironment, CapturesARealBashLoginShell) {
  if (::access("/bin/bash", X_OK) != 0) {
    GTEST_SKIP() << "no bash";
  }
  const ShellEnvironment::Duration limit = 10s;
  ShellFixture fixture;
  // A login shell reads .bash_profile; the interactive one reads .bashrc from there, as set up
  // on most systems. Neither may see a terminal, and none is needed.
  fixture.home.write(".bash_profile", "export FROM_PROFILE=yes\n[ -f ~/.bashrc ] && . ~/.bashrc\n");
  fixture.home.write(".bashrc",
                     "echo 'Welcome!'\nexport FROM_RC=\"$([ -t 0 ] && echo terminal || echo none)\"\n");
  const auto environment = fixture.services.shell.read("/bin/bash", limit);
  ASSERT_TRUE(environment);
  EXPECT_EQ(environment->at("FROM_PROFILE"), "yes");
  EXPECT_EQ(environment->at("FROM_RC"), "none");
  EXPECT_TRUE(fixture.services.marker.survivors().empty());
}

TEST(ShellEnvironment, StopsAStuckShellWithItsWholeTree) {
  ShellFixture fixture;
  const std::string shell = fixture.writeShell("sleep 60 &\n"
                                               "(sleep 60 &)\n"
                                               "echo 'Enter passphrase:'\n"
                                               "sleep 60\n");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fixture.services.shell.read(shell, 300ms), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "not the minute the shell would take";
  EXPECT_TRUE(fixture.services.marker.survivors().empty());
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ShellEnvironment, LoadsOnceAndMergesIntoTheProcessEnvironment) {
  ShellFixture fixture;
  fixture.services.system.m_variables["TERM"] = "app-term";
  // The shell says that it runs, then waits until the test lets it go on.
  const auto started = fixture.home.path() / "started";
  const auto go = fixture.home.path() / "go";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  fixture.writeShell(": > \"$HOME/started\"\n"
                     "read -r _ < \"$HOME/go\"\n"
                     "export TERM=login-term FROM_LOGIN=yes\n"
                     "exec /bin/sh -c \"$4\"\n");
  auto& shell = fixture.services.shell;
  std::thread first([&] { shell.loadOnce(30s); });
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(started); }));
  auto second = std::async(std::launch::async, [&] { shell.loadOnce(30s); });
  EXPECT_EQ(second.wait_for(10s), std::future_status::ready) << "a second call does not wait";
  EXPECT_EQ(shell.captured(), std::nullopt);
  std::ofstream(go) << "go\n";
  first.join();
  const auto captured = shell.captured();
  ASSERT_TRUE(captured);
  EXPECT_EQ(captured->at("FROM_LOGIN"), "yes");
  EXPECT_EQ(captured->at("TERM"), "app-term");
  EXPECT_EQ(captured->at(test::ProcessMarker::kVariable), fixture.services.marker.value());
}

TEST(ShellEnvironment, AFailedCaptureIsNotRetried) {
  ShellFixture fixture;
  fixture.writeShell("exit 1\n");
  auto& shell = fixture.services.shell;
  shell.loadOnce(2s);
  EXPECT_EQ(shell.captured(), std::nullopt);
  fixture.writeShell("exec /bin/sh -c \"$4\"\n");
  shell.loadOnce(2s);
  EXPECT_EQ(shell.captured(), std::nullopt);
}

// A profile that starts something (an agent evaluated into the environment, a program left in
// the background) would leave one more running at every start: once the shell has printed the
// environment, what it left is ended, a daemon that went into a session of its own included.
TEST(ShellEnvironment, EndsWhatTheStartUpFilesLeftRunning) {
  // This test process takes orphans in, as the application does, for the test's length only.
  ASSERT_TRUE(AdoptedChildren::takeInOrphans());
  struct Release {
    ~Release() { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
  } release;
  ShellFixture fixture;
  const std::string shell = fixture.writeShell(
      "sleep 100010 &\n"
      "echo $! > \"$HOME/background\"\n"
      "(setsid sh -c 'echo $$ > \"$HOME/daemon\"; exec sleep 100011' </dev/null >/dev/null 2>&1 &)\n"
      "while [ ! -s \"$HOME/daemon\" ]; do sleep 0.01; done\n"
      "export FROM_PROFILE=yes\n"
      "exec /bin/sh -c \"$4\"\n");
  const auto environment = fixture.services.shell.read(shell, 30s);
  ASSERT_TRUE(environment);
  EXPECT_EQ(environment->at("FROM_PROFILE"), "yes");
  // The shell ran marked as every child: what it started carried the mark.
  EXPECT_EQ(ChildMarker::instanceOf(environment->at(ChildMarker::kVariable)), ChildMarker::self());
  EXPECT_FALSE(fixture.home.read("background").empty());
  EXPECT_FALSE(fixture.home.read("daemon").empty());
  EXPECT_TRUE(test::waitUntil([&] { return fixture.services.marker.survivors().empty(); }))
      << "left running: " << fixture.services.marker.survivors().size();
  EXPECT_TRUE(test::waitUntil([] { return test::unreapedChildren().empty(); }));
}

// The capture is recorded like every child while it runs, and the teardown of a quit ends it at
// once instead of waiting for its time limit; after the teardown no capture starts.
TEST(ShellEnvironment, IsRecordedAndAQuitEndsItAtOnce) {
  ShellFixture fixture;
  const auto path = fixture.home.path() / "children.json";
  LiveRunners live(path);
  ShellEnvironment environment(fixture.services.system, fixture.services.launcher, fixture.services.table,
                               &live);
  const std::string shell = fixture.writeShell("sleep 100012 &\n"
                                               ": > \"$HOME/started\"\n"
                                               "sleep 100013\n"
                                               "exec /bin/sh -c \"$4\"\n");
  using Clock = std::chrono::steady_clock;
  const ShellEnvironment::Duration limit = 120s;
  auto capture = std::async(std::launch::async, [&] { return environment.read(shell, limit); });
  // The shell may run before the record is written: both are waited for.
  std::optional<ChildRecord> recorded;
  EXPECT_TRUE(test::waitUntil(
      [&] {
        recorded = ChildRecord::read(path);
        return recorded && recorded->children.size() == 1 &&
               std::filesystem::exists(fixture.home.path() / "started");
      },
      30s));
  if (recorded && recorded->children.size() == 1) {
    const auto& child = recorded->children.front();
    EXPECT_EQ(fixture.services.table.variableOf(child.process.pid, ChildMarker::kVariable), child.mark);
  }

  const auto quit = Clock::now();
  live.stopAll();
  ASSERT_EQ(capture.wait_for(60s), std::future_status::ready) << "not its time limit";
  EXPECT_LT(Clock::now() - quit, 30s);
  EXPECT_EQ(capture.get(), std::nullopt);
  EXPECT_TRUE(test::waitUntil([&] { return fixture.services.marker.survivors().empty(); }));
  EXPECT_EQ(ChildRecord::read(path)->children, std::vector<ChildRecord::Child>{});

  std::filesystem::remove(fixture.home.path() / "started");
  EXPECT_EQ(environment.read(shell, limit), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(fixture.home.path() / "started")) << "no shell started";
}

} // namespace
} // namespace torvik::shell_environment_test

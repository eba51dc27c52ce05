// Crash safety of the switch writer: the writer runs in a child process that is killed with
// SIGKILL at every step of a run; the files must then hold the old or the new text, whole.
#include "discovery/ParkedStore.h"
#include "platform/Json.h"
#include "support/TempHome.h"
#include "switches/SwitchWriter.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace torvik::switch_writer_crash_test {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A config large enough that its writes take more than one system call.
std::string bigConfig(char mark) {
  std::string text = "{\n  \"mcpServers\": {\n";
  for (int i = 0; i < 4000; ++i) {
    text += "    \"server" + std::to_string(i) + "\": {\"command\": \"" + std::string(40, mark) + "\"},\n";
  }
  return text + "    \"last\": {}\n  }\n}\n";
}

/// Runs `work` in a child process and reports how it ended: true when it exited normally.
template <class Work> bool runInChild(Work work) {
  const pid_t child = ::fork();
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    return false;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return true;
}

TEST(SwitchWriterCrash, AKillAtAnyStepLeavesEveryFileOldOrNewAndBackupsWhole) {
  const std::string oldConfig = bigConfig('o');
  const std::string newConfig = bigConfig('n');
  int steps = 0;
  for (int stopAt = 0;; ++stopAt) {
    SCOPED_TRACE("killed after step " + std::to_string(stopAt));
    test::TempHome home;
    const Paths paths = home.paths();
    const fs::path config = home.write(".cursor/mcp.json", oldConfig);
    const fs::path hide = home.write(".local/share/torvik/filter/h.json", "{\"hide\": [\"t\"]}");
    const fs::path created = home.path() / ".codex" / "new.toml";
    SwitchPlan plan;
    SwitchChange park;
    park.agents = {"Cursor"};
    park.path = config.string();
    park.before = oldConfig;
    park.after = newConfig;
    park.parked = {ParkedEdit{"Cursor", config.string(), "docs", "{\"command\": \"x\"}", {"a", "b"}}};
    park.emptiesHideFile = hide.string();
    SwitchChange create;
    create.agents = {"Codex"};
    create.path = created.string();
    create.after = "[mcp_servers.docs]\nenabled = false\n";
    plan.changes = {park, create};
    const Date now = std::chrono::system_clock::now();

    const bool finished = runInChild([&] {
      int reached = 0;
      SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), now, [&](SwitchWriter::Step) {
        if (reached++ == stopAt) {
          ::raise(SIGKILL);
        }
      });
    });

    const std::string configNow = contents(config);
    ASSERT_TRUE(configNow == oldConfig || configNow == newConfig);
    ASSERT_TRUE(!fs::exists(created) || contents(created) == create.after);
    const std::string hideNow = contents(hide);
    ASSERT_TRUE(hideNow == "{\"hide\": [\"t\"]}" || hideNow == "{\n  \"hide\": []\n}\n");
    // Every backup is a whole copy of the old text; once the new text is in place one exists.
    int backups = 0;
    std::error_code noFolder;
    for (const auto& entry : fs::directory_iterator(paths.backupsDir(), noFolder)) {
      const std::string name = entry.path().filename().string();
      if (name.front() != '.') {
        ++backups;
        ASSERT_EQ(contents(entry.path()), oldConfig) << name;
      }
    }
    ASSERT_LE(backups, 1);
    if (configNow == newConfig) {
      ASSERT_EQ(backups, 1);
    }
    // The entry is parked before it leaves the file, and the store is always readable.
    const auto store = ParkedStore::read("Cursor", paths.parkedDir());
    ASSERT_TRUE(store.has_value());
    if (configNow == newConfig) {
      ASSERT_EQ(ParkedStore::entries("Cursor", config.string(), paths.parkedDir()).count("docs"), 1u);
    }
    if (finished) {
      ASSERT_EQ(configNow, newConfig);
      ASSERT_TRUE(fs::exists(created));
      steps = stopAt;
      break;
    }
  }
  EXPECT_GT(steps, 15); // every step of both changes was tried
}

TEST(SwitchWriterCrash, AKillAtAnyMomentOfRepeatedWritesLeavesAWholeFile) {
  const std::string a = bigConfig('a');
  const std::string b = bigConfig('b');
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::TempHome home;
    const fs::path config = home.write(".cursor/mcp.json", a);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      const fs::path backups = home.paths().backupsDir();
      for (int i = 0;; ++i) {
        const bool even = i % 2 == 0;
        SwitchPlan plan;
        SwitchChange toggle;
        toggle.agents = {"Cursor"};
        toggle.path = config.string();
        toggle.before = even ? a : b;
        toggle.after = even ? b : a;
        plan.changes = {toggle};
        if (SwitchWriter::apply(plan, backups, home.paths().parkedDir(), std::chrono::system_clock::now())
                .error) {
          ::_exit(1);
        }
        if (i == 0) {
          (void)!::write(ready[1], "r", 1);
        }
      }
    }
    ::close(ready[1]);
    // Wait until the child has written once, then kill it at a random moment of a later write.
    pollfd wait{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 60000), 1);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
    const std::string now = contents(config);
    ASSERT_TRUE(now == a || now == b);
  }
}

} // namespace
} // namespace torvik::switch_writer_crash_test

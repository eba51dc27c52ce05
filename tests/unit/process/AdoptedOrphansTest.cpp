// A process that takes in its descendants' orphans, as torvik does: a daemon a server double-forked
// into a session of its own comes back to it and is ended with its server, what it did not start
// from a server is left running and reaped once it ends, and no runner loses its child's exit
// status to the reaping of orphans.
#include "process/AdoptedChildren.h"
#include "process/ChildMarker.h"
#include "process/LateReaper.h"
#include "process/ProcProcessTable.h"
#include "support/RunnerTestKit.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace torvik::adopted_orphans_test {
namespace {

using namespace std::chrono_literals;

// This test process takes orphans in for the test's length only.
class TakingOrphansIn {
public:
  TakingOrphansIn() { m_taken = AdoptedChildren::takeInOrphans(); }
  ~TakingOrphansIn() { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
  TakingOrphansIn(const TakingOrphansIn&) = delete;
  TakingOrphansIn& operator=(const TakingOrphansIn&) = delete;
  bool taken() const { return m_taken; }

private:
  bool m_taken = false;
};

// The processes a stays-behind server reported once they were all there: the server, its child
// and its daemon, each as it was then.
std::vector<TreeMember> reported(const std::filesystem::path& folder, const ProcessRunner& runner) {
  std::vector<TreeMember> members;
  std::ifstream file(folder / ("ready." + std::to_string(runner.pid())));
  const ProcProcessTable table;
  pid_t pid = 0;
  while (file >> pid) {
    if (const auto started = table.startTime(pid)) {
      members.push_back(TreeMember{pid, *started});
    }
  }
  return members;
}

bool allGone(const std::vector<TreeMember>& members) {
  const ProcProcessTable table;
  return std::none_of(members.begin(), members.end(), [&](const TreeMember& m) { return table.isSame(m); });
}

bool allThere(const std::vector<TreeMember>& members) {
  const ProcProcessTable table;
  return std::all_of(members.begin(), members.end(), [&](const TreeMember& m) { return table.isSame(m); });
}

struct Stays {
  std::unique_ptr<ProcessRunner> runner;
  std::vector<TreeMember> members;
};

Stays startStaysBehind(test::RunnerKit& kit) {
  Stays started;
  const auto folder = kit.home.path() / "ready";
  std::filesystem::create_directories(folder);
  started.runner = kit.run(test::fixtureServer("stays-behind.sh"), {folder.string()});
  if (started.runner && test::saidReady(*started.runner)) {
    started.members = reported(folder, *started.runner);
  }
  return started;
}

class AdoptedOrphans : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(orphans.taken()); }
  // Two stays-behind servers, each with its child and its daemon there.
  void startTwo() {
    first = startStaysBehind(kit);
    second = startStaysBehind(kit);
    ASSERT_EQ(first.members.size(), 3u);
    ASSERT_EQ(second.members.size(), 3u);
  }

  TakingOrphansIn orphans;
  test::RunnerKit kit;
  Stays first;
  Stays second;
};

TEST_F(AdoptedOrphans, ATeardownEndsTheDaemonItsServerLeftAndOnlyThat) {
  ASSERT_NO_FATAL_FAILURE(startTwo());
  const TreeMember daemon = first.members.back();
  EXPECT_EQ(ProcProcessTable::readStat(daemon.pid)->parent, ::getpid()) << "the daemon came back to us";

  first.runner->terminateAndReap(100ms);
  EXPECT_TRUE(allGone(first.members));
  EXPECT_TRUE(allThere(second.members)) << "the other server's daemon runs as long as its server";

  second.runner->terminateAndReap(100ms);
  EXPECT_TRUE(allGone(second.members));
  EXPECT_TRUE(test::waitUntil([] { return test::unreapedChildren().empty(); }, 30s))
      << "the ended daemons are reaped";
}

TEST_F(AdoptedOrphans, QuittingEndsTheDaemonsOfEveryRunner) {
  ASSERT_NO_FATAL_FAILURE(startTwo());
  kit.services.live.stopAll();
  EXPECT_TRUE(test::waitUntil([&] { return allGone(first.members) && allGone(second.members); }, 30s));
  EXPECT_TRUE(test::waitUntil([] { return test::unreapedChildren().empty(); }, 30s));
}

// A daemon double-forked by a program this process started without a runner, with that mark in
// its environment (none when empty); it comes back to this process.
std::optional<TreeMember>
startDaemon(test::RunnerKit& kit, const std::string& name, const std::string& mark) {
  const auto pidFile = kit.home.path() / (name + ".pid");
  const auto opener = kit.script(name + ".sh", "(setsid sh -c 'echo $$ >\"$1\"; exec sleep 100003' sh '" +
                                                   pidFile.string() + "' </dev/null >/dev/null 2>&1 &)\n");
  SpawnRequest request;
  request.path = opener;
  request.argv = {opener};
  request.environment = kit.services.system.variables();
  if (!mark.empty()) {
    request.environment->insert_or_assign(ChildMarker::kVariable, mark);
  }
  request.stdinFd = STDIN_FILENO;
  request.stdoutFd = STDOUT_FILENO;
  request.stderrFd = STDERR_FILENO;
  request.outlivesParent = true;
  const auto launched = kit.services.launcher.launch(request);
  if (launched.pid <= 0) {
    return std::nullopt;
  }
  ChildProcess openerProcess;
  openerProcess.adopt(launched.pid);
  openerProcess.awaitExit();
  const ProcProcessTable table;
  std::optional<TreeMember> daemon;
  test::waitUntil(
      [&] {
        std::ifstream file(pidFile);
        pid_t pid = 0;
        const auto started = file >> pid ? table.startTime(pid) : std::nullopt;
        daemon = started && ProcProcessTable::readStat(pid)->parent == ::getpid()
                     ? std::optional(TreeMember{pid, *started})
                     : std::nullopt;
        return daemon.has_value();
      },
      30s);
  return daemon;
}

// Orphans that no runner's server left: one without a mark (a program opened for the user) and
// one of another process's run outlive every teardown and the quit, and are reaped once they
// end; one with a mark of this process whose runner is gone ends with the quit.
TEST_F(AdoptedOrphans, OnlyOrphansOfThisProcessesServersEnd) {
  const auto opened = startDaemon(kit, "opened", "");
  const auto foreign = startDaemon(kit, "foreign", "1-2-3");
  const auto ours = startDaemon(kit, "ours", ChildMarker::next());
  ASSERT_TRUE(opened && foreign && ours);

  Stays server = startStaysBehind(kit);
  ASSERT_EQ(server.members.size(), 3u);
  server.runner->terminateAndReap(100ms);
  EXPECT_TRUE(allGone(server.members));
  EXPECT_TRUE(allThere({*opened, *foreign, *ours})) << "a teardown ends only its own server's orphans";

  kit.services.live.stopAll();
  EXPECT_TRUE(test::waitUntil([&] { return allGone({*ours}); }, 30s)) << "the quit ends this process's";
  EXPECT_TRUE(allThere({*opened, *foreign}));

  ::kill(opened->pid, SIGKILL);
  ::kill(foreign->pid, SIGKILL);
  EXPECT_TRUE(test::waitUntil([] { return test::unreapedChildren().empty(); }, 30s))
      << "the orphans are reaped once they end";
}

TEST_F(AdoptedOrphans, ARunnersChildKeepsItsExitStatusWhileOrphansAreReaped) {
  auto exits = kit.run(kit.script("exits.sh", "read line\nexit 3\n"));
  ASSERT_TRUE(exits);
  // A teardown hands every orphan to the reaper while this child still runs; it is no orphan.
  Stays server = startStaysBehind(kit);
  ASSERT_EQ(server.members.size(), 3u);
  server.runner->terminateAndReap(100ms);
  const pid_t child = exits->pid();
  ASSERT_FALSE(exits->write("end\n"));
  // Looked at from outside only, so that the runner learns of the end no sooner than a reaper
  // could take it.
  ASSERT_TRUE(test::waitUntil([&] { return test::processState(child) == 'Z'; }, 30s));
  ASSERT_TRUE(test::waitUntil([] { return LateReaper::waiting() == 0u; }, 30s));
  EXPECT_EQ(exits->termination(), (Termination{Termination::Reason::exit, 3}));
}

} // namespace
} // namespace torvik::adopted_orphans_test

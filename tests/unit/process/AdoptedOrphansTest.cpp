// A process that takes in its descendants' orphans, as torvik does: a daemon a server double-forked
// into a session of its own comes back to it and is ended with its server, or once no server runs
// where it dropped its server's mark; what it started itself outside its runners is left running
// and reaped once it ends; and no runner loses its child's exit status to the reaping of orphans.
#include "process/AdoptedChildren.h"
#include "process/BootTicks.h"
#include "process/ChildMarker.h"
#include "process/ChildRecord.h"
#include "process/LateReaper.h"
#include "process/LeftoverChildren.h"
#include "process/OwnLaunches.h"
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

// How a program this process starts without a runner is started.
enum class Started {
  forTheUser,    ///< opened for the user (OwnLaunches::launchForUser)
  ownVariable,   ///< with the variable a library's launch inherits from this process
  markedHere,    ///< with a mark of this process, as a server's tree carries it
  withoutAnySign ///< with neither, as a daemon that dropped its server's mark
};

// A daemon double-forked by a program this process started without a runner, which comes back to
// this process; `clean` starts the daemon with a clean environment, in the program's session.
std::optional<TreeMember>
startDaemon(test::RunnerKit& kit, const std::string& name, Started how, bool clean) {
  const auto pidFile = kit.home.path() / (name + ".pid");
  const std::string daemon = "echo $$ >\"$1\"; exec sleep 100003";
  const auto opener =
      kit.script(name + ".sh", clean ? "(env -i /bin/sh -c '" + daemon + "' sh '" + pidFile.string() +
                                           "' </dev/null >/dev/null 2>&1 &)\n"
                                     : "(setsid sh -c '" + daemon + "' sh '" + pidFile.string() +
                                           "' </dev/null >/dev/null 2>&1 &)\n");
  SpawnRequest request;
  request.path = opener;
  request.argv = {opener};
  request.environment = kit.services.system.variables();
  request.stdinFd = STDIN_FILENO;
  request.stdoutFd = STDOUT_FILENO;
  request.stderrFd = STDERR_FILENO;
  request.outlivesParent = true;
  if (how == Started::ownVariable) {
    request.environment->insert_or_assign(OwnLaunches::kVariable, "1-2");
  } else if (how == Started::markedHere) {
    request.environment->insert_or_assign(ChildMarker::kVariable, ChildMarker::next());
  }
  const auto launched = how == Started::forTheUser
                            ? OwnLaunches::launchForUser(request, kit.services.launcher)
                            : kit.services.launcher.launch(request);
  if (launched.pid <= 0) {
    return std::nullopt;
  }
  ChildProcess openerProcess;
  openerProcess.adopt(launched.pid);
  openerProcess.awaitExit();
  const ProcProcessTable table;
  std::optional<TreeMember> found;
  test::waitUntil(
      [&] {
        std::ifstream file(pidFile);
        pid_t pid = 0;
        const auto started = file >> pid ? table.startTime(pid) : std::nullopt;
        found = started && ProcProcessTable::readStat(pid)->parent == ::getpid()
                    ? std::optional(TreeMember{pid, *started})
                    : std::nullopt;
        return found.has_value();
      },
      30s);
  return found;
}

// What this process opened for the user, and what it started itself outside its runners, outlives
// every teardown and the quit, also where it cleared its environment in the session it was opened
// in, and is reaped once it ends; an orphan with a mark of this process or with no sign at all
// came from a server's tree and ends once no server runs.
TEST_F(AdoptedOrphans, OnlyOrphansFromServersTreesEnd) {
  const auto opened = startDaemon(kit, "opened", Started::forTheUser, false);
  const auto openedClean = startDaemon(kit, "opened-clean", Started::forTheUser, true);
  const auto library = startDaemon(kit, "library", Started::ownVariable, false);
  const auto marked = startDaemon(kit, "marked", Started::markedHere, false);
  const auto unmarked = startDaemon(kit, "unmarked", Started::withoutAnySign, false);
  ASSERT_TRUE(opened && openedClean && library && marked && unmarked);
  const std::vector<TreeMember> own{*opened, *openedClean, *library};

  Stays server = startStaysBehind(kit);
  ASSERT_EQ(server.members.size(), 3u);
  EXPECT_TRUE(allThere({*marked, *unmarked})) << "nothing ends while a server runs";
  server.runner->terminateAndReap(100ms);
  EXPECT_TRUE(allGone(server.members));
  EXPECT_TRUE(test::waitUntil(
      [&] {
        return allGone({*marked, *unmarked});
      },
      30s))
      << "once no server runs, what came from servers' trees ends";
  EXPECT_TRUE(allThere(own));

  kit.services.live.stopAll();
  EXPECT_TRUE(allThere(own)) << "the quit leaves them too";
  for (const auto& member : own) {
    ::kill(member.pid, SIGKILL);
  }
  EXPECT_TRUE(test::waitUntil([] { return test::unreapedChildren().empty(); }, 30s))
      << "the orphans are reaped once they end";
}

// Two servers whose daemons drop the mark: neither daemon can be told to be whose, so a teardown
// ends neither while the other server runs; the last teardown ends both, and so does the quit.
TEST_F(AdoptedOrphans, ADaemonThatDroppedItsMarkEndsOnceNoServerRuns) {
  struct Dropped {
    std::unique_ptr<ProcessRunner> runner;
    std::vector<TreeMember> members;
  };
  const auto folder = kit.home.path() / "ready";
  std::filesystem::create_directories(folder);
  const auto start = [&] {
    Dropped started;
    started.runner = kit.run(test::fixtureServer("drops-the-mark.sh"), {folder.string()});
    if (started.runner && test::saidReady(*started.runner)) {
      started.members = reported(folder, *started.runner);
    }
    return started;
  };
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "the quit" : "the last teardown");
    Dropped one = start();
    Dropped other = start();
    ASSERT_EQ(one.members.size(), 2u);
    ASSERT_EQ(other.members.size(), 2u);
    const TreeMember firstDaemon = one.members.back();
    const ProcProcessTable table;
    EXPECT_EQ(table.variableOf(firstDaemon.pid, ChildMarker::kVariable), std::nullopt) << "it has no mark";

    one.runner->terminateAndReap(100ms);
    EXPECT_TRUE(allThere({firstDaemon, other.members.back()})) << "a server still runs";
    if (quit) {
      kit.services.live.stopAll();
    } else {
      other.runner->terminateAndReap(100ms);
    }
    EXPECT_TRUE(test::waitUntil([&] { return allGone(one.members) && allGone(other.members); }, 30s));
  }
}

// A child being launched counts as a running one: while its admission is held, an orphan without
// a mark may be the new child's, and nothing is ended; a launch that lets go without a child, the
// last one, ends them.
TEST_F(AdoptedOrphans, NothingEndsForWantOfAServerWhileOneIsBeingLaunched) {
  const auto unmarked = startDaemon(kit, "unmarked", Started::withoutAnySign, false);
  ASSERT_TRUE(unmarked);
  auto launching = kit.services.live.admit();
  ASSERT_TRUE(launching);
  Stays server = startStaysBehind(kit);
  ASSERT_EQ(server.members.size(), 3u);
  server.runner->terminateAndReap(100ms);
  EXPECT_TRUE(allGone(server.members));
  EXPECT_TRUE(allThere({*unmarked})) << "a launch is under way";
  launching.reset();
  EXPECT_TRUE(test::waitUntil([&] { return allGone({*unmarked}); }, 30s));
}

// The record keeps what came back from a running server's tree without a mark, so that the next
// start, should this process be killed, ends it.
TEST_F(AdoptedOrphans, TheRecordKeepsADaemonThatDroppedItsMarkForTheNextStart) {
  const auto path = kit.home.paths().childrenFile();
  LiveRunners live(path);
  const ProcessServices recording{kit.services.launcher, kit.services.table, live, kit.services.resolver};
  const auto folder = kit.home.path() / "ready";
  std::filesystem::create_directories(folder);
  auto started =
      ProcessRunner::start(kit.spec(test::fixtureServer("drops-the-mark.sh"), {folder.string()}), recording);
  ASSERT_TRUE(started);
  auto& runner = *started.value();
  ASSERT_TRUE(test::saidReady(runner));
  const auto members = reported(folder, runner);
  ASSERT_EQ(members.size(), 2u);
  const TreeMember daemon = members.back();
  std::optional<ChildRecord> record;
  EXPECT_TRUE(test::waitUntil(
      [&] {
        record = ChildRecord::read(path);
        return record && record->adopted == std::vector<TreeMember>{daemon};
      },
      30s))
      << "the record names the daemon";

  // The next start of a process that was killed: the record's process is no more.
  ASSERT_TRUE(record);
  record->parent.started.ticks += 1;
  ProcProcessTable table;
  LeftoverChildren::end(*record, BootTicks::bootId().value_or(""), kit.home.path().string(), table);
  EXPECT_TRUE(test::waitUntil([&] { return allGone({daemon}); }, 30s));
  runner.terminateAndReap(100ms);
  live.stopAll();
  EXPECT_EQ(ChildRecord::read(path)->adopted, std::vector<TreeMember>{}) << "nothing left to end";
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

/*
 * Checks what is read from the process table against real children and, for parsing and pid
 * arithmetic, against fixed input. Spawned starts a child through the launcher and hands its pid
 * to a ChildProcess, which can watch the exit and reap it in separate steps. Several tests depend
 * on that gap: between waitForExit() and reap() the child is a zombie, and the table's methods do
 * not all treat it alike.
 */
#include "process/ProcProcessTable.h"

#include "process/ChildProcess.h"
#include "process/ProcessLauncher.h"
#include "support/ProcessLeakCheck.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace torvik::proc_process_table_test {
namespace {

using namespace std::chrono_literals;

// A child of the test started straight through the launcher, with /dev/null for its descriptors.
struct Spawned {
  explicit Spawned(std::vector<std::string> argv) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // Moves the descriptor to 3 or above if it landed on 0, 1 or 2, so that it cannot coincide
    // with one of the standard numbers it is to become in the child.
    const int fd = null > 2 ? null : ::fcntl(null, F_DUPFD_CLOEXEC, 3);
    SpawnRequest request;
    request.path = argv.front();
    request.argv = std::move(argv);
    // The child gets this environment instead of the test's own; the marker variable lets the leak
    // check recognise it.
    request.environment =
        TextMap{{"PATH", "/usr/bin:/bin"}, {test::ProcessMarker::kVariable, marker.value()}};
    request.stdinFd = request.stdoutFd = request.stderrFd = fd;
    const auto launched = CloneLauncher().launch(request);
    ::close(fd);
    if (fd != null) {
      ::close(null);
    }
    child.adopt(launched.pid);
  }
  ~Spawned() {
    ::kill(child.pid(), SIGKILL);
    child.waitForExit(2s);
  }
  // Declared before the child, so it is built first and destroyed last.
  test::ProcessMarker marker;
  ChildProcess child;
};

TEST(ProcProcessTable, ReadsStatFieldsAfterTheLastParenthesis) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<ProcStat> expected;
  };
  // Fields after cmajflt: utime stime cutime cstime priority nice num_threads itrealvalue starttime …
  const std::string tail = " 0 0 0 0 0 20 0 1 0 987654 1000 200 18446744073709551615\n";
  // A process name may itself contain ") (", as in the second case, so only the last closing
  // parenthesis ends it. Counting the state as the first field after the name, the start time is
  // the twentieth, here 987654.
  const Case cases[] = {
      {"plain", "42 (node) S 7 42 42 0 -1 4194304 0 0 0" + tail,
       ProcStat{42, 'S', 7, 42, 42, StartTime{987654}}},
      {"name with parentheses and spaces", "43 (a) (b c) Z 1 9 9 0 -1 4194304 0 0 0" + tail,
       ProcStat{43, 'Z', 1, 9, 9, StartTime{987654}}},
      {"cut short", "44 (x) S 1 2 3", std::nullopt},
      {"no name", "45 S 1 2 3", std::nullopt},
      {"not a number", "x (y) S 1 2 3 0 -1 4194304 0 0 0" + tail, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ProcProcessTable::parseStat(c.line);
    // Must stop the test on a mismatch: the checks below dereference the expected value whenever a
    // parsed one exists.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->pid, c.expected->pid);
      EXPECT_EQ(parsed->state, c.expected->state);
      EXPECT_EQ(parsed->parent, c.expected->parent);
      EXPECT_EQ(parsed->group, c.expected->group);
      EXPECT_EQ(parsed->session, c.expected->session);
      EXPECT_EQ(parsed->started, c.expected->started);
    }
  }
}

TEST(ProcProcessTable, ListsLiveProcessesWithParentsAndGroups) {
  ProcProcessTable table;
  Spawned sleeper({"/bin/sleep", "30"});
  const auto entries = table.processTable();
  // Gives end() for a pid that is not listed, so each result is checked before it is dereferenced.
  const auto find = [&](pid_t pid) {
    return std::find_if(entries.begin(), entries.end(),
                        [pid](const ProcessEntry& e) { return e.pid == pid; });
  };
  ASSERT_NE(find(::getpid()), entries.end());
  EXPECT_EQ(find(::getpid())->parent, ::getppid());
  const auto child = find(sleeper.child.pid());
  ASSERT_NE(child, entries.end());
  EXPECT_EQ(child->parent, ::getpid());
  EXPECT_EQ(child->group, sleeper.child.pid()) << "the child leads its own process group";
  EXPECT_EQ(table.startTime(sleeper.child.pid()), child->started);
  EXPECT_FALSE(table.groupIsEmpty(sleeper.child.pid()));
}

TEST(ProcProcessTable, AZombieHasNoStartTime) {
  ProcProcessTable table;
  Spawned quick({"/bin/true"});
  // Waiting only observes the exit. The pid stays taken by a zombie until reap(), and meanwhile
  // the table gives it no start time and leaves it out of its list.
  ASSERT_TRUE(quick.child.waitForExit(5s));
  EXPECT_EQ(test::processState(quick.child.pid()), 'Z') << "observed, not reaped";
  EXPECT_EQ(table.startTime(quick.child.pid()), std::nullopt);
  const auto entries = table.processTable();
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                           [&](const ProcessEntry& e) { return e.pid == quick.child.pid(); }));
  quick.child.reap();
  EXPECT_EQ(test::processState(quick.child.pid()), 0);
}

TEST(ProcProcessTable, SignalsOnlyTheRememberedProcess) {
  ProcProcessTable table;
  Spawned sleeper({"/bin/sleep", "30"});
  const pid_t pid = sleeper.child.pid();
  // A pid and a start time together name one process. Both signals below use the same pid and
  // differ by a single tick, so the start time alone decides whether the process is hit.
  const auto started = table.startTime(pid);
  ASSERT_TRUE(started);
  // The same pid with another start time stands for a recycled pid: it must not be hit.
  EXPECT_FALSE(table.signal(TreeMember{pid, StartTime{started->ticks + 1}}, SIGKILL));
  EXPECT_TRUE(sleeper.child.isRunning());
  EXPECT_TRUE(table.signal(TreeMember{pid, *started}, SIGKILL));
  EXPECT_TRUE(sleeper.child.waitForExit(5s));
  EXPECT_EQ(sleeper.child.termination(), (Termination{Termination::Reason::signal, SIGKILL}));
  EXPECT_FALSE(table.signal(TreeMember{pid, *started}, SIGKILL)) << "a zombie is not signalled";
}

TEST(ProcProcessTable, AnEmptyGroupHasNoMembers) {
  // The child leads its own group, so its pid is also the group's id. Unlike startTime(),
  // groupIsEmpty() still counts a zombie, and the group is empty only after the reap.
  ProcProcessTable table;
  Spawned quick({"/bin/true"});
  ASSERT_TRUE(quick.child.waitForExit(5s));
  EXPECT_FALSE(table.groupIsEmpty(quick.child.pid())) << "the unreaped child still holds its group";
  quick.child.reap();
  EXPECT_TRUE(table.groupIsEmpty(quick.child.pid()));
}

TEST(ProcProcessTable, ListsWhatStartedAfterAMark) {
  ProcProcessTable table;
  const auto has = [](const std::vector<ProcessEntry>& entries, pid_t pid) {
    return std::any_of(entries.begin(), entries.end(), [pid](const ProcessEntry& e) { return e.pid == pid; });
  };
  // A process started just before the mark has a lower pid than every later one, unless the pid
  // counter comes round in between (a short pid range on a busy machine), when every process is
  // listed, as it must be; a few tries see a window without that. (This test's own process may
  // be older than the last time round and have a higher pid than the mark's.)
  bool olderLeftOut = false;
  for (int attempt = 0; attempt < 20 && !olderLeftOut; ++attempt) {
    Spawned before({"/bin/sleep", "30"});
    // The mark has to be taken between the two launches: the first child is then older than it and
    // the second younger.
    const LaunchMark mark = table.launchMark();
    ASSERT_TRUE(mark.known);
    Spawned sleeper({"/bin/sleep", "30"});
    // Listing too much is allowed, leaving out a younger process is not. That is why the younger
    // child is checked on every try, while the older one has to be missing only once.
    const auto since = table.processesSince(mark);
    EXPECT_TRUE(has(since, sleeper.child.pid())) << "what started after the mark is always listed";
    olderLeftOut = !has(since, before.child.pid());
  }
  EXPECT_TRUE(olderLeftOut) << "older processes are left out when the pids only grew";
  // A default mark is unknown and rules nothing out, so even this much older test process is
  // listed.
  EXPECT_TRUE(has(table.processesSince(LaunchMark{}), ::getpid()));
}

TEST(ProcProcessTable, TrustsGrowingPidsOnlyWhenTheCounterCannotHaveComeRound) {
  const LaunchMark mark{1000, 30000, 200, true};
  struct Case {
    const char* name;
    LaunchMark mark;
    uint64_t forks;
    pid_t lastPid;
    pid_t pidMax;
    bool grew;
  };
  // The mark stands at 1000 forks and pid 30000. In the first case 10 forks moved the pid on by
  // 10. In the second the last pid, 400, is below the mark's, so the counter came round. In the
  // third the pid looks fine, but 32768 forks could have gone round once and passed 30000 again.
  // The fourth has 33267 - 1000 = 32267 forks, too few for that.
  const Case cases[] = {
      {"a few forks", mark, 1010, 30010, 32768, true},
      {"counter came round", mark, 1010, 400, 32768, false},
      {"enough forks for a whole round", mark, 1000 + 32768, 30010, 32768, false},
      {"just short of a whole round", mark, 1000 + 32768 - 200 - 300 - 1, 30010, 32768, true},
      {"unknown mark", LaunchMark{}, 1010, 30010, 32768, false},
      {"large pid limit", mark, 500000, 30010, 4194304, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcProcessTable::pidsOnlyGrewSince(c.mark, c.forks, c.lastPid, c.pidMax), c.grew);
  }
}

} // namespace
} // namespace torvik::proc_process_table_test

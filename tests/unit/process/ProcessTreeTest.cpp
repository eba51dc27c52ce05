#include "process/ProcessTree.h"

#include "process/ChildProcess.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "support/ProcessLeakCheck.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace torvik::process_tree_test {
namespace {

using namespace std::chrono_literals;

ProcessEntry entry(pid_t pid, pid_t parent, pid_t group = 0, uint64_t ticks = 100) {
  return ProcessEntry{pid, parent, group, StartTime{ticks}};
}

std::vector<pid_t> pids(const std::vector<TreeMember>& members) {
  std::vector<pid_t> result;
  for (const auto& member : members) {
    result.push_back(member.pid);
  }
  return result;
}

// A process table made up by the test; it records the signals and may grow a child on every read.
class FakeTable final : public ProcessTable {
public:
  std::optional<StartTime> startTime(pid_t pid) const override {
    for (const auto& e : entries) {
      if (e.pid == pid) {
        return e.started;
      }
    }
    return std::nullopt;
  }
  std::vector<ProcessEntry> processTable() const override {
    advance();
    return entries;
  }
  bool signal(const TreeMember& member, int signalNumber) override {
    if (!isSame(member)) {
      return false;
    }
    signals.emplace_back(member.pid, signalNumber);
    return true;
  }
  bool hasStopped(const TreeMember& member) const override {
    return !forkInFlight || member.pid != forkInFlight->parent || reads >= forkInFlight->endsAtRead;
  }

  mutable std::vector<ProcessEntry> entries;
  mutable int reads = 0;
  mutable pid_t nextPid = 1000;
  bool growOnRead = false;
  std::vector<std::pair<pid_t, int>> signals;
  // A process that is inside fork(): it stops, and its child shows up, only from the given read on.
  struct ForkInFlight {
    pid_t parent;
    ProcessEntry child;
    int endsAtRead;
  };
  mutable std::optional<ForkInFlight> forkInFlight;

private:
  void advance() const {
    ++reads;
    if (forkInFlight && reads == forkInFlight->endsAtRead) {
      entries.push_back(forkInFlight->child);
    }
    if (growOnRead) {
      entries.push_back(entry(nextPid++, entries.back().pid, 0, 200));
    }
  }
};

TEST(ProcessTree, ListsDescendantsLeavesFirst) {
  const std::vector<ProcessEntry> table = {
      entry(11, 10), entry(12, 10), entry(13, 11), entry(15, 13), entry(14, 14), // its own parent
      entry(10, 12),                                                             // a loop back to the root
      entry(20, 21), entry(21, 20), entry(30, 1),
  };
  EXPECT_EQ(pids(ProcessTree::descendants(10, table)), (std::vector<pid_t>{15, 13, 11, 12}));
  EXPECT_TRUE(ProcessTree::descendants(30, table).empty());
  EXPECT_EQ(pids(ProcessTree::descendantsOfAll({11, 12}, table)), (std::vector<pid_t>{15, 13, 10}));
}

TEST(ProcessTree, MergesWithoutRepeatingAPid) {
  const std::vector<TreeMember> first{{1, {5}}, {2, {5}}};
  const std::vector<TreeMember> second{{2, {9}}, {3, {9}}};
  EXPECT_EQ(ProcessTree::merged(first, second), (std::vector<TreeMember>{{1, {5}}, {2, {5}}, {3, {9}}}));
}

TEST(ProcessTree, GroupMembersAreTheGroupsOwnYoungerProcesses) {
  FakeTable table;
  table.entries = {entry(50, 1, 50, 500), entry(51, 1, 50, 600), entry(52, 1, 50, 400), entry(53, 1, 60, 700),
                   entry(::getpid(), 1, 50, 800)};
  EXPECT_EQ(pids(ProcessTree::groupMembers(50, StartTime{500}, table)), (std::vector<pid_t>{50, 51}));
  EXPECT_TRUE(ProcessTree::groupMembers(0, StartTime{0}, table).empty());
}

TEST(ProcessTree, StopTreeFreezesNewChildrenInAtMostFivePassesAndAgainBeforeKilling) {
  FakeTable table;
  table.entries = {entry(10, 1, 10)};
  table.growOnRead = true; // every pass finds one more child
  ProcessTree::stopTree(10, StartTime{100}, 10ms, table);
  std::vector<pid_t> order;
  std::map<pid_t, std::vector<int>> byPid;
  for (const auto& [pid, signalNumber] : table.signals) {
    if (byPid[pid].empty()) {
      order.push_back(pid);
    }
    byPid[pid].push_back(signalNumber);
  }
  EXPECT_EQ(table.reads, 10) << "five passes before SIGTERM, five before SIGKILL";
  ASSERT_EQ(order.size(), 11u);
  EXPECT_EQ(order.front(), 10);
  // The root stops first but is signalled last: killed first, it would leave its group orphaned
  // with stopped members, which the kernel then wakes.
  for (const int signalNumber : {SIGTERM, SIGKILL}) {
    const auto last = std::find_if(table.signals.rbegin(), table.signals.rend(),
                                   [&](const auto& sent) { return sent.second == signalNumber; });
    ASSERT_NE(last, table.signals.rend());
    EXPECT_EQ(last->first, 10) << strsignal(signalNumber);
  }
  // The root and the children of the first five passes get SIGTERM and are frozen again before
  // SIGKILL; children forked during the grace period are frozen and killed.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::vector<int> expected = i < 6 ? std::vector<int>{SIGSTOP, SIGTERM, SIGCONT, SIGSTOP, SIGKILL}
                                            : std::vector<int>{SIGSTOP, SIGKILL};
    EXPECT_EQ(byPid[order[i]], expected) << order[i];
  }
}

TEST(ProcessTree, FreezeWaitsForAForkInFlightAndFreezesItsChild) {
  // SIGSTOP reached the root inside fork(): the first pass after it finds nobody new, but the root
  // has not stopped yet, and its child appears only when the call returns.
  FakeTable table;
  table.entries = {entry(10, 1, 10)};
  table.forkInFlight = FakeTable::ForkInFlight{10, entry(11, 10, 10, 200), 4};
  const auto frozen = ProcessTree::freezeTree(10, StartTime{100}, {}, table);
  EXPECT_EQ(pids(frozen), (std::vector<pid_t>{11, 10}));
  EXPECT_EQ(table.signals, (std::vector<std::pair<pid_t, int>>{{10, SIGSTOP}, {11, SIGSTOP}}));
}

TEST(ProcessTree, StopTreeEndsARealTreeThatKeepsForking) {
  test::ProcessMarker marker;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  SpawnRequest request;
  request.path = "/bin/sh";
  request.argv = {"/bin/sh", "-c",
                  "trap '' TERM; while :; do sh -c \"trap '' TERM; sleep 30\" & sleep 0.01; done"};
  request.environment = TextMap{{"PATH", "/usr/bin:/bin"}, {test::ProcessMarker::kVariable, marker.value()}};
  request.stdinFd = request.stdoutFd = request.stderrFd = null;
  ASSERT_GT(null, 2);
  const auto launched = CloneLauncher().launch(request);
  ::close(null);
  ASSERT_GT(launched.pid, 0);
  ChildProcess root;
  root.adopt(launched.pid);
  ASSERT_TRUE(test::waitUntil([&] { return marker.survivors().size() > 3u; })) << "the tree grows";
  ProcProcessTable table;
  const auto started = table.startTime(launched.pid);
  ASSERT_TRUE(started);

  ProcessTree::stopTree(launched.pid, *started, 100ms, table);
  EXPECT_TRUE(root.waitForExit(10s));
  EXPECT_EQ(root.termination(), (Termination{Termination::Reason::signal, SIGKILL}));
  EXPECT_TRUE(test::waitUntil([&] { return marker.survivors().empty(); }));
}

} // namespace
} // namespace torvik::process_tree_test

// What a killed process left running, ended by the next start from its record: its children and
// the orphans it took in that are still who they were, with their groups or trees, and whatever
// carries its mark; never a process that
// merely has a recorded pid now, nor anything while the recorded process still runs.
#include "process/LeftoverChildren.h"

#include "process/LateReaper.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "support/ProcessLeakCheck.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <unistd.h>

namespace torvik::leftover_children_test {
namespace {

using namespace std::chrono_literals;

// Made-up pids, far above any the kernel hands out, so that none is this test's own.
constexpr pid_t kFar = 2'000'000'000;
const ChildMarker::Instance kGone{kFar + 4000, StartTime{500}};
const std::string kGoneMark = std::to_string(kFar + 4000) + "-500-3";
const std::string kOtherMark = std::to_string(kFar + 4000) + "-501-3";

// A process table made up by the test, with environments; it records the signals it sends.
class FakeTable final : public ProcessTable {
public:
  std::optional<StartTime> startTime(pid_t pid) const override {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [pid](const ProcessEntry& e) { return e.pid == pid; });
    return found == entries.end() ? std::nullopt : std::optional(found->started);
  }
  std::vector<ProcessEntry> processTable() const override {
    ++scans;
    return entries;
  }
  std::optional<std::string> variableOf(pid_t pid, std::string_view name) const override {
    const auto found = marks.find(pid);
    return found == marks.end() || name != ChildMarker::kVariable ? std::nullopt
                                                                  : std::optional(found->second);
  }
  bool signal(const TreeMember& member, int signalNumber) override {
    if (!isSame(member)) {
      return false;
    }
    if (signalNumber == SIGKILL) {
      killed.insert(member.pid);
      // Gone at once, as far as the test looks.
      std::erase_if(entries, [&](const ProcessEntry& e) { return e.pid == member.pid; });
    }
    return true;
  }

  std::vector<ProcessEntry> entries;
  std::map<pid_t, std::string> marks;
  std::set<pid_t> killed;
  mutable int scans = 0;
};

ProcessEntry process(pid_t pid, pid_t parent, pid_t group, uint64_t ticks) {
  return ProcessEntry{pid, parent, group, StartTime{ticks}};
}

TEST(LeftoverChildren, EndsWhatTheGoneProcessLeftAndNothingElse) {
  FakeTable table;
  table.entries = {
      // A recorded child that still runs, with a child of its own and a member of its group that
      // started after it; and one of its group older than it (a stranger's, from before).
      process(kFar + 5000, 1, kFar + 5000, 600),
      process(kFar + 5001, kFar + 5000, kFar + 5000, 610),
      process(kFar + 5002, 1, kFar + 5000, 620),
      process(kFar + 4990, 1, kFar + 5000, 400),
      // A recorded pid handed out again: another start time. Its group is a stranger's.
      process(kFar + 5100, 1, kFar + 5100, 900),
      process(kFar + 5101, kFar + 5100, kFar + 5100, 910),
      // A daemon in a session of its own that carries the gone process's mark, with its child.
      process(kFar + 5200, 1, kFar + 5200, 700),
      process(kFar + 5201, kFar + 5200, kFar + 5200, 710),
      // Marks of another process, and a text that is no mark.
      process(kFar + 5300, 1, kFar + 5300, 700),
      process(kFar + 5400, 1, kFar + 5400, 700),
      // Unreadable: no mark to see.
      process(kFar + 5500, 1, kFar + 5500, 700),
      // An orphan it had taken in from a server's tree, without a mark, with a child; and one whose
      // recorded pid is another process's now.
      process(kFar + 5600, 1, kFar + 5600, 720),
      process(kFar + 5601, kFar + 5600, kFar + 5600, 730),
      process(kFar + 5700, 1, kFar + 5700, 730),
  };
  table.marks = {
      {kFar + 5200, kGoneMark}, {kFar + 5201, kGoneMark}, {kFar + 5300, kOtherMark}, {kFar + 5400, "torvik"}};
  const ChildRecord record{
      kGone,
      {TreeMember{kFar + 5000, StartTime{600}}, TreeMember{kFar + 5100, StartTime{800}}},
      {TreeMember{kFar + 5600, StartTime{720}}, TreeMember{kFar + 5700, StartTime{721}}}};

  LeftoverChildren::end(record, table);
  EXPECT_EQ(table.killed, (std::set<pid_t>{kFar + 5000, kFar + 5001, kFar + 5002, kFar + 5200, kFar + 5201,
                                           kFar + 5600, kFar + 5601}));
}

TEST(LeftoverChildren, LeavesEverythingWhileTheRecordedProcessRunsOrHadNoChildren) {
  struct Case {
    const char* name;
    ChildRecord record;
    bool parentRuns;
  };
  const Case cases[] = {
      {"the recorded process still runs",
       ChildRecord{
           kGone, {TreeMember{kFar + 5000, StartTime{600}}}, {TreeMember{kFar + 5200, StartTime{700}}}},
       true},
      {"it quit with no children left", ChildRecord{kGone, {}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTable table;
    table.entries = {process(kFar + 5000, 1, kFar + 5000, 600), process(kFar + 5200, 1, kFar + 5200, 700)};
    if (c.parentRuns) {
      table.entries.push_back(process(kGone.pid, 1, kGone.pid, kGone.started.ticks));
    }
    table.marks = {{kFar + 5200, kGoneMark}};
    LeftoverChildren::end(c.record, table);
    EXPECT_TRUE(table.killed.empty());
    EXPECT_EQ(table.scans, 0) << "nothing is read of the processes' environments";
  }
}

// Real processes carrying the marks of a made-up process that is gone (this pid, another start
// time) and of another: only the first end.
TEST(LeftoverChildren, EndsRealProcessesByTheirMark) {
  const auto self = ChildMarker::self();
  ASSERT_TRUE(self);
  const ChildMarker::Instance gone{self->pid, StartTime{self->started.ticks + 1}};
  const ChildMarker::Instance other{self->pid, StartTime{self->started.ticks + 2}};
  test::ProcessMarker marker;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto start = [&](const ChildMarker::Instance& of) {
    SpawnRequest request;
    request.path = "/bin/sleep";
    request.argv = {"/bin/sleep", "600"};
    request.environment = TextMap{
        {test::ProcessMarker::kVariable, marker.value()},
        {ChildMarker::kVariable, std::to_string(of.pid) + "-" + std::to_string(of.started.ticks) + "-1"}};
    request.stdinFd = request.stdoutFd = request.stderrFd = null;
    request.outlivesParent = true;
    const pid_t pid = CloneLauncher().launch(request).pid;
    LateReaper::adopt(pid);
    return pid;
  };
  const pid_t left = start(gone);
  const pid_t kept = start(other);
  ::close(null);
  ASSERT_GT(left, 0);
  ASSERT_GT(kept, 0);
  ProcProcessTable table;
  // The mark is there once the program runs.
  ASSERT_TRUE(test::waitUntil([&] { return table.variableOf(left, ChildMarker::kVariable).has_value(); }));

  const auto ended = LeftoverChildren::end(ChildRecord{gone, {TreeMember{999999, StartTime{1}}}}, table);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended.front().pid, left);
  EXPECT_TRUE(test::waitUntil([&] { return !table.isAlive(left); }));
  EXPECT_TRUE(table.isAlive(kept));
}

} // namespace
} // namespace torvik::leftover_children_test

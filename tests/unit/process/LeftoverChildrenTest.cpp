// What earlier runs left running, ended by the next start: every process of this user that carries
// the mark of a run that is over, and from the record of this boot, the children that still carry
// their marks, with their groups, and the orphans taken in; never a process that merely has a
// recorded pid and start time now, nothing of a run that goes on, nothing of the record from
// another boot, and never this process or one it descends from.
#include "process/LeftoverChildren.h"

#include "process/BootTicks.h"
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
const std::string kBoot = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
const std::string kOtherBoot = "11111111-2222-4333-8444-555555555555";
const ChildMarker::Instance kGone{kFar + 4000, StartTime{500}};
const ChildMarker::Instance kAlsoGone{kFar + 4001, StartTime{501}};
const ChildMarker::Instance kRunning{kFar + 4002, StartTime{502}};
const std::string kHome = "/home/someone";

std::string markOf(const ChildMarker::Instance& run, int serial = 3) {
  return std::to_string(run.pid) + "-" + std::to_string(run.started.ticks) + "-" + std::to_string(serial);
}

// A process table made up by the test, with environments and owners; it records the signals it
// sends.
class FakeTable final : public ProcessTable {
public:
  std::optional<StartTime> startTime(pid_t pid) const override {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [pid](const ProcessEntry& e) { return e.pid == pid; });
    return found == entries.end() ? std::nullopt : std::optional(found->started);
  }
  std::vector<ProcessEntry> processTable() const override { return entries; }
  std::optional<std::string> variableOf(pid_t pid, std::string_view name) const override {
    const auto& variables = name == "HOME" ? homes : marks;
    const auto found = variables.find(pid);
    return found == variables.end() || (name != "HOME" && name != ChildMarker::kVariable)
               ? std::nullopt
               : std::optional(found->second);
  }
  bool runsAsThisUser(pid_t pid) const override { return strangers.count(pid) == 0; }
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
  std::map<pid_t, std::string> homes;
  std::set<pid_t> strangers; ///< processes of another user
  std::set<pid_t> killed;
};

ProcessEntry process(pid_t pid, pid_t parent, pid_t group, uint64_t ticks) {
  return ProcessEntry{pid, parent, group, StartTime{ticks}};
}

// A recorded child that still runs and carries its mark, with a child of its own, a member of
// its group that started after it, and one of its group older than it (a stranger's, from before).
std::vector<ProcessEntry> recordedChildWithItsOwn() {
  return {process(kFar + 5000, 1, kFar + 5000, 600), process(kFar + 5001, kFar + 5000, kFar + 5000, 610),
          process(kFar + 5002, 1, kFar + 5000, 620), process(kFar + 4990, 1, kFar + 5000, 400)};
}
const ChildRecord::Child kRecordedChild{TreeMember{kFar + 5000, StartTime{600}}, markOf(kGone, 1)};

TEST(LeftoverChildren, EndsOnlyWhatCarriesTheProofItIsOurs) {
  struct Case {
    const char* name;
    std::vector<ProcessEntry> entries;
    std::map<pid_t, std::string> marks;
    std::optional<ChildRecord> record;
    std::string boot;
    std::set<pid_t> ended;
    std::map<pid_t, std::string> homes = {};
    std::set<pid_t> strangers = {};
  };
  const ChildRecord recordOfGone{kBoot, kGone, {kRecordedChild}, {}};
  const Case cases[] = {
      {"a recorded child that carries its mark ends with its tree and its younger group",
       recordedChildWithItsOwn(),
       {{kFar + 5000, markOf(kGone, 1)}},
       recordOfGone,
       kBoot,
       {kFar + 5000, kFar + 5001, kFar + 5002}},
      {"a recorded pid and start time without the mark is a stranger's, as is its group",
       recordedChildWithItsOwn(),
       {},
       recordOfGone,
       kBoot,
       {}},
      {"a recorded child that carries another run's mark is not the one recorded",
       [] {
         auto entries = recordedChildWithItsOwn();
         entries.push_back(process(kRunning.pid, 1, kRunning.pid, kRunning.started.ticks));
         return entries;
       }(),
       {{kFar + 5000, markOf(kRunning, 1)}},
       recordOfGone,
       kBoot,
       {}},
      {"a recorded child whose pid was handed out again (another start time)",
       {process(kFar + 5000, 1, kFar + 5000, 900), process(kFar + 5001, kFar + 5000, kFar + 5000, 910)},
       {},
       recordOfGone,
       kBoot,
       {}},
      {"nothing of a record from another boot, though pids and start times match",
       recordedChildWithItsOwn(),
       {{kFar + 5001, markOf(kGone)}},
       ChildRecord{kOtherBoot, kGone, {}, {TreeMember{kFar + 5002, StartTime{620}}}},
       kBoot,
       {}},
      {"nothing of the record where this boot cannot be told",
       recordedChildWithItsOwn(),
       {},
       ChildRecord{"", kGone, {}, {TreeMember{kFar + 5002, StartTime{620}}}},
       "",
       {}},
      {"an orphan the gone run took in is trusted by pid and start time in its boot, handed on to "
       "init or to a reaper older than the run",
       {process(1, 0, 1, 1), process(kFar + 5300, 1, kFar + 5300, 700),
        process(kFar + 5301, kFar + 5300, kFar + 5300, 710), process(kFar + 5310, 0, kFar + 5310, 720),
        process(kFar + 5320, kFar + 4500, kFar + 5320, 730), process(kFar + 4500, 1, kFar + 4500, 450),
        process(kFar + 5400, 1, kFar + 5400, 800)},
       {},
       ChildRecord{kBoot,
                   kGone,
                   {},
                   {TreeMember{kFar + 5300, StartTime{700}}, TreeMember{kFar + 5310, StartTime{720}},
                    TreeMember{kFar + 5320, StartTime{730}}, TreeMember{kFar + 5400, StartTime{1}}}},
       kBoot,
       {kFar + 5300, kFar + 5301, kFar + 5310, kFar + 5320}},
      {"a recorded orphan's pid and start time on a process no orphan of the run could be is a "
       "stranger's: one older than the run, one whose parent is younger than the run",
       {process(1, 0, 1, 1), process(kFar + 5500, kFar + 5600, kFar + 5500, 700),
        process(kFar + 5600, 1, kFar + 5600, 650), process(kFar + 5700, 1, kFar + 5700, 400)},
       {},
       ChildRecord{kBoot,
                   kGone,
                   {},
                   {TreeMember{kFar + 5500, StartTime{700}}, TreeMember{kFar + 5700, StartTime{400}}}},
       kBoot,
       {}},
      {"nothing while the recorded run still goes on: not its children, orphans or marks",
       [] {
         auto entries = recordedChildWithItsOwn();
         entries.push_back(process(kRunning.pid, 1, kRunning.pid, kRunning.started.ticks));
         entries.push_back(process(kFar + 5200, 1, kFar + 5200, 700));
         return entries;
       }(),
       {{kFar + 5000, markOf(kRunning, 1)}, {kFar + 5200, markOf(kRunning)}},
       ChildRecord{kBoot,
                   kRunning,
                   {{kRecordedChild.process, markOf(kRunning, 1)}},
                   {TreeMember{kFar + 5200, StartTime{700}}}},
       kBoot,
       {}},
      {"a record that names no child hides nothing: daemons with the marks of runs that are over",
       {process(kFar + 5200, 1, kFar + 5200, 700), process(kFar + 5201, kFar + 5200, kFar + 5200, 710),
        process(kFar + 5210, 1, kFar + 5210, 720), process(kFar + 5220, 1, kFar + 5220, 730),
        process(kFar + 5400, 1, kFar + 5400, 700), process(kFar + 5500, 1, kFar + 5500, 700)},
       // The recorded run's (a child without a mark of its own), another run's over this home and
       // over another, a text that is no mark, none.
       {{kFar + 5200, markOf(kGone)},
        {kFar + 5210, markOf(kAlsoGone)},
        {kFar + 5220, markOf(kAlsoGone)},
        {kFar + 5400, "torvik"}},
       ChildRecord{kBoot, kGone, {}, {}},
       kBoot,
       {kFar + 5200, kFar + 5201, kFar + 5210},
       {{kFar + 5210, kHome}, {kFar + 5220, "/home/other"}, {kFar + 5400, kHome}, {kFar + 5500, kHome}}},
      {"without any record, by the home its run was over",
       {process(kFar + 5200, 1, kFar + 5200, 700), process(kFar + 5300, 1, kFar + 5300, 700)},
       {{kFar + 5200, markOf(kAlsoGone)}, {kFar + 5300, markOf(kAlsoGone)}},
       std::nullopt,
       kBoot,
       {kFar + 5200},
       {{kFar + 5200, kHome}}},
      {"another user's process with such a mark",
       {process(kFar + 5200, 1, kFar + 5200, 700), process(kFar + 5300, 1, kFar + 5300, 700)},
       {{kFar + 5200, markOf(kGone)}, {kFar + 5300, markOf(kGone)}},
       std::nullopt,
       kBoot,
       {kFar + 5300},
       {{kFar + 5200, kHome}, {kFar + 5300, kHome}},
       {kFar + 5200}},
      {"never this process or one it descends from, whatever mark they carry",
       {process(kFar + 5600, 1, kFar + 5600, 700), process(::getppid(), kFar + 5600, ::getppid(), 710),
        process(::getpid(), ::getppid(), ::getpid(), 720)},
       {{kFar + 5600, markOf(kGone)}, {::getppid(), markOf(kGone)}, {::getpid(), markOf(kGone)}},
       ChildRecord{kBoot, kGone, {{TreeMember{::getpid(), StartTime{720}}, markOf(kGone)}}, {}},
       kBoot,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTable table;
    table.entries = c.entries;
    table.marks = c.marks;
    table.homes = c.homes;
    table.strangers = c.strangers;
    LeftoverChildren::end(c.record, c.boot, kHome, table);
    EXPECT_EQ(table.killed, c.ended);
  }
}

TEST(LeftoverChildren, TellsWhatItEndedByTheRunThatLeftIt) {
  FakeTable table;
  table.entries = {process(kFar + 5200, 1, kFar + 5200, 700),
                   process(kFar + 5201, kFar + 5200, kFar + 5200, 710),
                   process(kFar + 5300, 1, kFar + 5300, 720)};
  table.marks = {{kFar + 5200, markOf(kGone)}, {kFar + 5300, markOf(kAlsoGone)}};
  table.homes = {{kFar + 5200, kHome}, {kFar + 5300, kHome}};
  const auto ended = LeftoverChildren::end(std::nullopt, kBoot, kHome, table);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[0].run, kGone);
  EXPECT_EQ(std::set<pid_t>({ended[0].processes[0].pid, ended[0].processes[1].pid}),
            (std::set<pid_t>{kFar + 5200, kFar + 5201}));
  EXPECT_EQ(ended[1], (LeftoverChildren::Ended{kAlsoGone, {TreeMember{kFar + 5300, StartTime{720}}}}));
}

TEST(LeftoverChildren, ReportsInOneLineHowManyItEndedAndFromWhichRun) {
  const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  const std::unique_ptr<icu::TimeZone> berlin(icu::TimeZone::createTimeZone("Europe/Berlin"));
  // Booted 2025-01-02 12:00:00 UTC; 100 ticks a second.
  const int64_t boot = 1735819200;
  const auto processes = [](std::size_t count) {
    return std::vector<TreeMember>(count, TreeMember{kFar, StartTime{1}});
  };
  const LeftoverChildren::Ended one{ChildMarker::Instance{4242, StartTime{360000}}, processes(1)};
  const LeftoverChildren::Ended seven{ChildMarker::Instance{4242, StartTime{360050}}, processes(7)};
  const LeftoverChildren::Ended two{ChildMarker::Instance{5000, StartTime{720000}}, processes(2)};
  struct Case {
    std::vector<LeftoverChildren::Ended> ended;
    std::optional<int64_t> boot;
    const icu::TimeZone* zone;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {{}, boot, utc.get(), std::nullopt},
      {{LeftoverChildren::Ended{one.run, {}}}, boot, utc.get(), std::nullopt},
      {{one},
       boot,
       utc.get(),
       "torvik: ended 1 process that an earlier torvik left running (pid 4242, started 2025-01-02 "
       "13:00:00)."},
      {{seven},
       boot,
       berlin.get(),
       "torvik: ended 7 processes that an earlier torvik left running (pid 4242, started 2025-01-02 "
       "14:00:00)."},
      {{seven, two},
       boot,
       utc.get(),
       "torvik: ended 9 processes that 2 earlier torviks left running (pid 4242, started 2025-01-02 "
       "13:00:00; pid 5000, started 2025-01-02 14:00:00)."},
      {{seven},
       std::nullopt,
       utc.get(),
       "torvik: ended 7 processes that an earlier torvik left running (pid 4242)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.value_or("nothing"));
    EXPECT_EQ(LeftoverChildren::report(c.ended, c.boot, 100, *c.zone), c.line);
  }
}

// Real processes, with the marks of two made-up runs that are over (this pid, other start times):
// the recorded run's ends wherever its HOME is; the other run's ends where HOME is this torvik's,
// not where it is another's. A process a record of the recorded run names without its mark (a
// record written by hand, with the right pid, start time and boot) and one carrying the mark of a
// run that goes on (this process) stay.
TEST(LeftoverChildren, EndsRealProcessesByTheirMarkAndNeverOneARecordMerelyNames) {
  const auto self = ChildMarker::self();
  const auto boot = BootTicks::bootId();
  ASSERT_TRUE(self && boot);
  const ChildMarker::Instance recorded{self->pid, StartTime{self->started.ticks + 1}};
  const ChildMarker::Instance other{self->pid, StartTime{self->started.ticks + 2}};
  test::ProcessMarker marker;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto start = [&](std::optional<std::string> mark, std::string home) {
    SpawnRequest request;
    request.path = "/bin/sleep";
    request.argv = {"/bin/sleep", "600"};
    request.environment = TextMap{{test::ProcessMarker::kVariable, marker.value()}, {"HOME", home}};
    if (mark) {
      request.environment->emplace(ChildMarker::kVariable, *mark);
    }
    request.stdinFd = request.stdoutFd = request.stderrFd = null;
    request.outlivesParent = true;
    const pid_t pid = CloneLauncher().launch(request).pid;
    LateReaper::adopt(pid);
    return pid;
  };
  const pid_t recordedLeft = start(markOf(recorded), "/elsewhere");
  const pid_t otherLeft = start(markOf(other), kHome);
  const pid_t otherHomes = start(markOf(other), "/elsewhere");
  const pid_t stranger = start(std::nullopt, kHome);
  const pid_t kept = start(ChildMarker::next(), kHome);
  ::close(null);
  for (const pid_t pid : {recordedLeft, otherLeft, otherHomes, stranger, kept}) {
    ASSERT_GT(pid, 0);
  }
  ProcProcessTable table;
  // The environments are there once the programs run.
  const std::vector<pid_t> started{recordedLeft, otherLeft, otherHomes, stranger, kept};
  ASSERT_TRUE(test::waitUntil([&] {
    return std::all_of(started.begin(), started.end(),
                       [&](pid_t pid) { return table.variableOf(pid, "HOME").has_value(); });
  }));
  const ChildRecord forged{
      *boot, recorded, {{TreeMember{stranger, *table.startTime(stranger)}, markOf(recorded, 9)}}, {}};

  const auto ended = LeftoverChildren::end(forged, *boot, kHome, table);
  std::set<pid_t> endedPids;
  for (const auto& run : ended) {
    for (const auto& process : run.processes) {
      endedPids.insert(process.pid);
    }
  }
  EXPECT_EQ(endedPids, (std::set<pid_t>{recordedLeft, otherLeft}));
  EXPECT_TRUE(test::waitUntil([&] { return !table.isAlive(recordedLeft) && !table.isAlive(otherLeft); }));
  for (const pid_t pid : {otherHomes, stranger, kept}) {
    EXPECT_TRUE(table.isAlive(pid));
  }
  marker.killSurvivors();
}

} // namespace
} // namespace torvik::leftover_children_test

// The record of live children in the data folder, and the marks it is read with: what a start
// writes, what the next start reads back, what a damaged or foreign file counts as (nothing), and
// how the live registry keeps it through its children's lives and through the teardown.
#include "process/ChildRecord.h"

#include "process/BootTicks.h"
#include "process/ChildMarker.h"
#include "process/LateReaper.h"
#include "process/LiveRunners.h"
#include "support/RunnerTestKit.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace torvik::child_record_test {
namespace {

using namespace std::chrono_literals;

const std::string kBoot = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";

TEST(ChildRecord, ReadsBackWhatItWroteAsAPrivateFile) {
  test::TempHome home;
  const auto path = home.paths().childrenFile();
  const ChildRecord record{kBoot,
                           ChildMarker::Instance{4242, StartTime{987654}},
                           {{TreeMember{4300, StartTime{987700}}, "4242-987654-1"},
                            {TreeMember{4301, StartTime{987701}}, "4242-987654-2"}},
                           {TreeMember{4400, StartTime{987800}}}};
  ASSERT_FALSE(record.write(path));
  EXPECT_EQ(ChildRecord::read(path), record);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(home.read(".local/share/torvik/children.json"),
            "{\n  \"adopted\": [\n    {\n      \"pid\": 4400,\n      \"started\": 987800\n    }\n  ],\n"
            "  \"boot\": \"" +
                kBoot +
                "\",\n  \"children\": [\n    {\n      \"mark\": \"4242-987654-1\",\n      \"pid\": 4300,\n"
                "      \"started\": 987700\n    },\n    {\n      \"mark\": \"4242-987654-2\",\n"
                "      \"pid\": 4301,\n      \"started\": 987701\n    }\n  ],\n  \"parent\": {\n"
                "    \"pid\": 4242,\n    \"started\": 987654\n  }\n}\n");
  EXPECT_EQ(ChildRecord::read(home.path() / "none.json"), std::nullopt);
}

TEST(ChildRecord, ADamagedOrForeignRecordNamesNoProcess) {
  // Each is the good record below with one thing wrong.
  const std::string parent = R"("parent": {"pid": 1, "started": 2})";
  const std::string boot = R"("boot": ")" + kBoot + R"(")";
  const auto with = [&](const std::string& children, const std::string& adopted = "[]",
                        const std::string& bootEntry = "") {
    return "{" + (bootEntry.empty() ? boot : bootEntry) + R"(, "children": )" + children +
           R"(, "adopted": )" + adopted + ", " + parent + "}";
  };
  const std::string child = R"({"mark": "1-2-3", "pid": 7, "started": 9})";
  const std::string texts[] = {
      "",
      "not json",
      "[]",
      // The shape before boots and marks were recorded: it cannot tell a stranger from a child.
      R"({"children": [{"pid": 7, "started": 9}], "parent": {"pid": 1, "started": 2}})",
      "{" + boot + R"(, "children": [], )" + parent + "}",
      "{" + boot + R"(, "adopted": [], )" + parent + "}",
      R"({"children": [], "adopted": [], )" + parent + "}",
      with("[]") + " trailing",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": 0, "started": 2}})",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": -5, "started": 2}})",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": 4194304000, "started": 2}})",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": 1, "started": 2.5}})",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": "1", "started": 2}})",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": 1}})",
      "{" + boot + R"(, "children": [], "adopted": [], "parent": {"pid": 1, "started": 2, "more": 3}})",
      "{" + boot + R"(, "children": [], "adopted": [], "other": 1, )" + parent + "}",
      with("{}"),
      with("[]", "{}"),
      with("[7]"),
      with(R"([{"pid": 7, "started": 9}])"),
      with(R"([{"mark": 3, "pid": 7, "started": 9}])"),
      with(R"([{"mark": "1-2-3", "pid": 7}])"),
      with(R"([{"mark": "1-2-3", "pid": 7, "started": 9, "more": 1}])"),
      // A mark that another process gave, or no mark at all.
      with(R"([{"mark": "1-3-3", "pid": 7, "started": 9}])"),
      with(R"([{"mark": "5-2-3", "pid": 7, "started": 9}])"),
      with(R"([{"mark": "torvik", "pid": 7, "started": 9}])"),
      with("[" + child + "]", R"([{"pid": 7, "started": 9, "mark": "1-2-3"}])"),
      with("[" + child + "]", R"([{"pid": 0, "started": 9}])"),
      with("[]", "[]", R"("boot": 5)"),
      with("[]", "[]", R"("boot": "yesterday")"),
      with("[]", "[]", R"("boot": ")" + kBoot.substr(1) + R"(")"),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ChildRecord::decode(text), std::nullopt);
  }
  EXPECT_EQ(ChildRecord::decode(with("[" + child + "]", R"([{"pid": 8, "started": 0}])")),
            (ChildRecord{kBoot,
                         ChildMarker::Instance{1, StartTime{2}},
                         {{TreeMember{7, StartTime{9}}, "1-2-3"}},
                         {TreeMember{8, StartTime{0}}}}));
  // Written where the boot could not be told: read, and it ends nothing of the record.
  EXPECT_EQ(ChildRecord::decode(with("[]", "[]", R"("boot": "")")),
            (ChildRecord{"", ChildMarker::Instance{1, StartTime{2}}, {}, {}}));
}

TEST(BootTicks, TheBootIdIsTheKernelsUuidText) {
  const auto boot = BootTicks::bootId();
  ASSERT_TRUE(boot) << "this machine tells its boot id";
  EXPECT_EQ(BootTicks::bootId(), boot);
  EXPECT_EQ(BootTicks::bootIdFrom(*boot + "\n"), boot);
  EXPECT_EQ(BootTicks::bootIdFrom(kBoot + "\n"), kBoot);
  for (const std::string& junk :
       {std::string(), std::string("\n"), kBoot + "\n\n", kBoot + " ", "x" + kBoot.substr(1),
        kBoot.substr(0, 35), kBoot.substr(0, 8) + "_" + kBoot.substr(9),
        std::string("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0")}) {
    SCOPED_TRACE(junk);
    EXPECT_EQ(BootTicks::bootIdFrom(junk), std::nullopt);
  }
}

TEST(ChildMarker, AMarkNamesTheProcessThatGaveItAndNothingElseReadsAsOne) {
  const auto self = ChildMarker::self();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
  const std::string first = ChildMarker::next();
  const std::string second = ChildMarker::next();
  EXPECT_NE(first, second);
  EXPECT_EQ(ChildMarker::instanceOf(first), self);
  EXPECT_EQ(ChildMarker::instanceOf(second), self);
  EXPECT_EQ(ChildMarker::instanceOf("12-345-6"), (ChildMarker::Instance{12, StartTime{345}}));
  for (const char* junk : {"", "12", "12-345", "12-345-", "-345-6", "0-345-6", "12--6", "12-345-0", "a-b-c",
                           "12-345-6-7", "12-345-x", "99999999999-1-1"}) {
    SCOPED_TRACE(junk);
    EXPECT_EQ(ChildMarker::instanceOf(junk), std::nullopt);
  }
}

// The registry keeps the record as its runners come and go: each live child by pid, start time
// and mark, in this boot; none once they are torn down.
TEST(ChildRecord, TheLiveRegistryRecordsItsChildrenAsTheyComeAndGo) {
  test::TempHome records;
  const auto path = records.paths().childrenFile();
  test::TempHome home;
  LiveRunners live(path);
  test::ProcessTestServices services(home.path());
  const ProcessServices recording{services.launcher, services.table, live, services.resolver};
  LaunchSpec spec;
  spec.command = "/bin/sleep";
  spec.args = {"600"};
  spec.baseEnvironment = services.system.variables();
  auto first = ProcessRunner::start(spec, recording);
  auto second = ProcessRunner::start(spec, recording);
  ASSERT_TRUE(first && second);
  const auto recorded = ChildRecord::read(path);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->parent, ChildMarker::self());
  EXPECT_EQ(recorded->boot, BootTicks::bootId());
  // The kernel fills a new program's environment in a moment after it starts.
  const auto childOf = [&](const ProcessRunner& runner) {
    const pid_t pid = runner.pid();
    test::waitUntil([&] { return services.table.variableOf(pid, ChildMarker::kVariable).has_value(); });
    return ChildRecord::Child{{pid, *services.table.startTime(pid)},
                              services.table.variableOf(pid, ChildMarker::kVariable).value_or("")};
  };
  const std::vector<ChildRecord::Child> expected{childOf(**first), childOf(**second)};
  EXPECT_TRUE(std::is_permutation(recorded->children.begin(), recorded->children.end(), expected.begin(),
                                  expected.end()));
  // Each child carries its own mark of this process.
  EXPECT_EQ(ChildMarker::instanceOf(expected[0].mark), ChildMarker::self());
  EXPECT_NE(expected[0].mark, expected[1].mark);

  (*first)->terminateAndReap(1s);
  EXPECT_EQ(ChildRecord::read(path)->children, std::vector<ChildRecord::Child>{expected[1]});
  live.stopAll();
  EXPECT_EQ(ChildRecord::read(path)->children, std::vector<ChildRecord::Child>{});
}

// A child of the registry made up by the test: its forced kill runs what the test says.
class FakeChild final : public LiveChild {
public:
  explicit FakeChild(std::function<void()> onKill) : m_onKill(std::move(onKill)) {}
  void forceKill() override {
    ++kills;
    m_onKill();
  }
  std::atomic<int> kills = 0;

private:
  std::function<void()> m_onKill;
};

// A process of the test's own that outlives it if nothing ends it; the late reaper reaps it.
TreeMember startSleeper() {
  SpawnRequest request;
  request.path = "/bin/sleep";
  request.argv = {"/bin/sleep", "600"};
  request.environment = TextMap{};
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  request.stdinFd = request.stdoutFd = request.stderrFd = null;
  const pid_t pid = CloneLauncher().launch(request).pid;
  ::close(null);
  LateReaper::adopt(pid);
  const auto started = ProcProcessTable().startTime(pid);
  return TreeMember{pid, started.value_or(StartTime{})};
}

// The teardown writes the record once it has killed, keeping what is still alive then: a child its
// kill did not end stays recorded for the next start, one it ended does not.
TEST(ChildRecord, TheTeardownKeepsRecordedWhatItCouldNotEnd) {
  test::TempHome records;
  const auto path = records.paths().childrenFile();
  LiveRunners live(path);
  const TreeMember stubborn = startSleeper();
  const TreeMember willing = startSleeper();
  ASSERT_GT(stubborn.pid, 0);
  ASSERT_GT(willing.pid, 0);
  const ProcProcessTable table;
  const auto stays = std::make_shared<FakeChild>([] {});
  const auto goes = std::make_shared<FakeChild>([&] {
    ::kill(willing.pid, SIGKILL);
    test::waitUntil([&] { return !table.isSame(willing); });
  });
  live.admit()->keep(stays, {stubborn, ChildMarker::next()});
  live.admit()->keep(goes, {willing, ChildMarker::next()});
  ASSERT_EQ(ChildRecord::read(path)->children.size(), 2u);

  live.stopAll();
  EXPECT_EQ(stays->kills, 1);
  EXPECT_EQ(goes->kills, 1);
  const auto recorded = ChildRecord::read(path);
  ASSERT_TRUE(recorded);
  ASSERT_EQ(recorded->children.size(), 1u);
  EXPECT_EQ(recorded->children.front().process, stubborn);
  ::kill(stubborn.pid, SIGKILL);
}

// Once the teardown has begun no child starts: one being launched as it begins is waited for and
// stopped with the others, and later ones are refused before they launch.
TEST(LiveRunners, NoChildStartsAfterTheTeardownBegan) {
  LiveRunners live;
  auto launching = live.admit();
  ASSERT_TRUE(launching);
  std::thread teardown([&] { live.stopAll(); });
  ASSERT_TRUE(test::waitUntil([&] { return !live.admit(); })) << "the teardown closes the registry first";
  const auto launched = std::make_shared<FakeChild>([] {});
  launching->keep(launched, {TreeMember{}, ""});
  teardown.join();
  EXPECT_EQ(launched->kills, 1) << "the child launched meanwhile is stopped too";
  EXPECT_EQ(live.count(), 0u);

  test::TempHome home;
  test::ProcessTestServices services(home.path());
  LaunchSpec spec;
  spec.command = "/bin/sleep";
  spec.args = {"600"};
  spec.baseEnvironment = services.system.variables();
  const auto refused =
      ProcessRunner::start(spec, ProcessServices{services.launcher, services.table, live, services.resolver});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().description({}), "Spawn error: Not started: torvik is ending");
  EXPECT_TRUE(services.marker.survivors().empty());
}

// Two endings at once (a second signal during the quit, a lost display said on two threads): the
// second returns only once the first teardown is done, and the record names the children until
// they are gone, never empty while they are still being stopped.
TEST(LiveRunners, ASecondEndingWaitsForTheTeardownUnderWay) {
  test::TempHome records;
  const auto path = records.paths().childrenFile();
  LiveRunners live(path);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> killing = false;
  const auto slow = std::make_shared<FakeChild>([&] {
    killing = true;
    released.wait();
  });
  const TreeMember recorded{::getpid(), ChildMarker::self()->started};
  live.admit()->keep(slow, {recorded, ChildMarker::next()});

  std::thread first([&] { live.stopAll(); });
  ASSERT_TRUE(test::waitUntil([&] { return killing.load(); }));
  EXPECT_EQ(ChildRecord::read(path)->children.size(), 1u) << "still recorded while it is being stopped";
  std::atomic<bool> secondDone = false;
  std::thread second([&, stop = live.stopper()] {
    stop();
    secondDone = true;
  });
  // However long the first takes, the second does not end the process meanwhile.
  EXPECT_FALSE(test::waitUntil([&] { return secondDone.load(); }, 300ms));
  release.set_value();
  first.join();
  second.join();
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(slow->kills, 1) << "the second finds nothing left to stop";
}

} // namespace
} // namespace torvik::child_record_test

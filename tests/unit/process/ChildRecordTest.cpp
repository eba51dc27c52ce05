// The record of live children in the data folder, and the marks it is read with: what a start
// writes, what the next start reads back, and what a damaged or foreign file counts as (nothing).
#include "process/ChildRecord.h"

#include "process/ChildMarker.h"
#include "process/LiveRunners.h"
#include "support/RunnerTestKit.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::child_record_test {
namespace {

using namespace std::chrono_literals;

TEST(ChildRecord, ReadsBackWhatItWroteAsAPrivateFile) {
  test::TempHome home;
  const auto path = home.paths().childrenFile();
  const ChildRecord record{ChildMarker::Instance{4242, StartTime{987654}},
                           {TreeMember{4300, StartTime{987700}}, TreeMember{4301, StartTime{987701}}}};
  ASSERT_FALSE(record.write(path));
  EXPECT_EQ(ChildRecord::read(path), record);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(
      home.read(".local/share/torvik/children.json"),
      "{\n  \"children\": [\n    {\n      \"pid\": 4300,\n      \"started\": 987700\n    },\n    {\n"
      "      \"pid\": 4301,\n      \"started\": 987701\n    }\n  ],\n  \"parent\": {\n    \"pid\": 4242,\n"
      "    \"started\": 987654\n  }\n}\n");
  EXPECT_EQ(ChildRecord::read(home.path() / "none.json"), std::nullopt);

  // The orphans taken in from servers' trees, where there are some.
  const ChildRecord adopting{
      ChildMarker::Instance{4242, StartTime{987654}}, {}, {TreeMember{4400, StartTime{1}}}};
  ASSERT_FALSE(adopting.write(path));
  EXPECT_EQ(ChildRecord::read(path), adopting);
  EXPECT_NE(home.read(".local/share/torvik/children.json").find("\"adopted\": [\n    {\n      \"pid\": 4400"),
            std::string::npos);
}

TEST(ChildRecord, ADamagedRecordNamesNoProcess) {
  const char* const texts[] = {
      "",
      "not json",
      "[]",
      R"({"children": []})",
      R"({"parent": {"pid": 1, "started": 2}})",
      R"({"children": {}, "parent": {"pid": 1, "started": 2}})",
      R"({"children": [], "parent": {"pid": 0, "started": 2}})",
      R"({"children": [], "parent": {"pid": -5, "started": 2}})",
      R"({"children": [], "parent": {"pid": 4194304000, "started": 2}})",
      R"({"children": [], "parent": {"pid": 1, "started": -2}})",
      R"({"children": [], "parent": {"pid": 1, "started": 2.5}})",
      R"({"children": [], "parent": {"pid": "1", "started": 2}})",
      R"({"children": [], "parent": {"pid": 1}})",
      R"({"children": [], "parent": {"pid": 1, "started": 2, "more": 3}})",
      R"({"children": [{"pid": 7}], "parent": {"pid": 1, "started": 2}})",
      R"({"children": [7], "parent": {"pid": 1, "started": 2}})",
      R"({"children": [], "parent": {"pid": 1, "started": 2}, "other": 1})",
      R"({"children": [], "parent": {"pid": 1, "started": 2}} trailing)",
      R"({"adopted": {}, "children": [], "parent": {"pid": 1, "started": 2}})",
      R"({"adopted": [{"pid": 0, "started": 2}], "children": [], "parent": {"pid": 1, "started": 2}})",
      R"({"adopted": [], "children": [], "parent": {"pid": 1, "started": 2}, "other": 1})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ChildRecord::decode(text), std::nullopt);
  }
  EXPECT_EQ(ChildRecord::decode(R"({"children": [], "parent": {"pid": 1, "started": 0}})"),
            (ChildRecord{ChildMarker::Instance{1, StartTime{0}}, {}}));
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

// The registry keeps the record as its runners come and go: each live child by pid and start
// time, none once they are torn down.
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
  const std::vector<TreeMember> expected{{(*first)->pid(), *services.table.startTime((*first)->pid())},
                                         {(*second)->pid(), *services.table.startTime((*second)->pid())}};
  EXPECT_TRUE(std::is_permutation(recorded->children.begin(), recorded->children.end(), expected.begin(),
                                  expected.end()));
  // Each child carries its own mark of this process.
  const auto mark = services.table.variableOf((*first)->pid(), ChildMarker::kVariable);
  ASSERT_TRUE(mark);
  EXPECT_EQ(ChildMarker::instanceOf(*mark), ChildMarker::self());
  EXPECT_NE(mark, services.table.variableOf((*second)->pid(), ChildMarker::kVariable));

  (*first)->terminateAndReap(1s);
  EXPECT_EQ(ChildRecord::read(path)->children, std::vector<TreeMember>{expected[1]});
  live.stopAll();
  EXPECT_EQ(ChildRecord::read(path)->children, std::vector<TreeMember>{});
}

} // namespace
} // namespace torvik::child_record_test

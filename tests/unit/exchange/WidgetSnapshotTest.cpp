/*
 * Checks how a full status is cut down to the small snapshot that widgets draw, and how that
 * snapshot is encoded, stored and compared. The helpers make a status from named servers;
 * TorvikWidgetSnapshot::build then ranks and caps the problems, shortens agent names and caps the
 * agent rows, while its counts still cover everything. The remaining tests send such a snapshot
 * through the decoder, the store and the reload policy.
 */
#include "exchange/TorvikWidgetSnapshot.h"
#include "exchange/WidgetReloadPolicy.h"
#include "exchange/WidgetSnapshotStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::widget_snapshot_test {
namespace {

using namespace torvik::test;

// Attention follows from the word: everything but "fine" and "turned off" asks for it, so a test
// picks problems by choosing the status.
TorvikStatus::Server
server(const std::string& name, const std::string& status, std::vector<std::string> agents = {}) {
  TorvikStatus::Server s;
  s.name = name;
  s.status = status;
  s.needsAttention = status != "fine" && status != "turned off";
  s.agents = std::move(agents);
  return s;
}

// Of the counts only total is filled in, from the number of servers. perAgent stays unset, so
// snapshots built from this have no agentCount unless a test adds rows.
TorvikStatus statusWith(std::vector<TorvikStatus::Server> servers) {
  TorvikStatus status;
  status.generated = dateFromSecondsSince1970(1'780'000'000);
  status.firstCheckDone = true;
  status.checkEverySeconds = 300;
  status.servers = std::move(servers);
  status.counts.total = static_cast<int64_t>(status.servers.size());
  return status;
}

TEST(TorvikWidgetSnapshot, KeepsTheWorstProblemsAndCountsAllOfThem) {
  auto status = statusWith({server("a", "slow"), server("b", "broken"), server("c", "needs sign-in"),
                            server("d", "broken"), server("e", "set up differently"), server("f", "slow"),
                            server("g", "bad config"), server("h", "fine")});
  status.counts.fine = 1;
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, std::nullopt, {});

  // Seven of the eight servers need attention and the limit of 4 cuts only the list, not
  // problemCount. The two broken ones come first, then slow, ahead of sign-in and config trouble
  // that stood earlier in the input.
  ASSERT_EQ(snapshot.problems.size(), 4u);
  EXPECT_EQ(snapshot.problemCount, 7);
  EXPECT_EQ(snapshot.brokenCount, 2);
  EXPECT_EQ(snapshot.problems[0].name, "b");
  // The widget has wording of its own for "broken"; isBroken keeps the distinction without relying
  // on that text.
  EXPECT_EQ(snapshot.problems[0].status, "not answering");
  EXPECT_EQ(snapshot.problems[0].isBroken, true);
  EXPECT_EQ(snapshot.problems[2].status, "slow");
  EXPECT_EQ(snapshot.problems[2].isBroken, false);
  EXPECT_EQ(snapshot.fineCount, 1);
  EXPECT_EQ(snapshot.checkEverySeconds, 300);
  EXPECT_FALSE(snapshot.agentCount.has_value()) << "no per-agent rows in the status";
}

TEST(TorvikWidgetSnapshot, AgentNamesLoseTheirDetailAndRepeats) {
  const auto status = statusWith(
      {server("a", "broken", {"Claude Code (project)", "Claude Code (user)", "(x)", "Cursor", " "})});
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, std::nullopt, {});
  // The first two names are equal once the bracketed detail is gone, so one remains. "(x)" has
  // nothing before its bracket and falls back to what follows it, closing bracket included, and
  // the blank name is dropped.
  EXPECT_EQ(snapshot.problems.at(0).agents, (std::vector<std::string>{"Claude Code", "x)", "Cursor"}));
}

TEST(TorvikWidgetSnapshot, AgentRowsAreCappedButCountedAndInUseLeavesTurnedOffOut) {
  auto status = statusWith({});
  status.perAgent = std::vector<TorvikStatus::AgentStatus>{};
  for (int i = 0; i < 8; ++i) {
    status.perAgent->push_back({"Agent " + std::to_string(i), 2, 1, 1, 0, 0});
  }
  status.counts.total = 10;
  status.counts.turnedOff = 3;
  // The limit of 5 applies to the eight rows while agentCount stays 8. The hook is asked by agent
  // name, and a row without a logo leaves the field unset. inUse is 10 − 3 = 7, and the 6 passed
  // in comes back as toolsOff.
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, 6, [](const std::string& name) {
    return name == "Agent 1" ? std::optional<std::string>("logo-1") : std::nullopt;
  });
  EXPECT_EQ(snapshot.agents.size(), 5u);
  EXPECT_EQ(snapshot.agentCount, 8);
  EXPECT_EQ(snapshot.agents[1].logo, "logo-1");
  EXPECT_FALSE(snapshot.agents[0].logo.has_value());
  EXPECT_EQ(snapshot.inUse, 7);
  EXPECT_EQ(snapshot.toolsOff, 6);

  // An unset count takes nothing away, so inUse is the full total of 10. The empty logo hook is
  // accepted as well.
  status.counts.turnedOff.reset();
  EXPECT_EQ(TorvikWidgetSnapshot::build(status, 4, 5, 6, {}).inUse, 10);
}

TEST(TorvikWidgetSnapshot, FileReadsBackAndRefusesBadRequiredKeys) {
  auto status = statusWith({server("a/b", "broken", {"Cursor"})});
  const auto snapshot = TorvikWidgetSnapshot::build(status, 4, 5, 2, {});
  const std::string text = snapshot.encoded();
  EXPECT_EQ(text.find('\n'), std::string::npos) << "compact";
  EXPECT_NE(text.find("\"a/b\""), std::string::npos) << "slashes unescaped";
  const auto decoded = TorvikWidgetSnapshot::decode(text);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(*decoded, snapshot);

  auto json = snapshot.toJson();
  json["unknownKey"] = 1;
  // An unknown key is ignored and a null optional reads as unset, so a file with extra keys still
  // decodes.
  json["toolsOff"] = nullptr;
  const auto lenient = TorvikWidgetSnapshot::decode(json.dump());
  ASSERT_TRUE(lenient.has_value());
  EXPECT_FALSE(lenient->toolsOff.has_value());
  // The lenient changes above are still in place and were accepted, so the refusal is due to this
  // one wrong type in a required key.
  json["problems"][0]["name"] = 5;
  EXPECT_FALSE(TorvikWidgetSnapshot::decode(json.dump()).has_value());
}

TEST(WidgetSnapshotStore, WritesAPrivateFileInTheSharedFolder) {
  TempHome home;
  const auto folder = home.path() / ".local/share/torvik/widgets";
  const auto snapshot = TorvikWidgetSnapshot::build(statusWith({}), 4, 5, std::nullopt, {});
  ASSERT_FALSE(WidgetSnapshotStore::write(snapshot, folder).has_value());
  struct stat info {};
  ASSERT_EQ(::stat((folder / "widget-status.json").c_str(), &info), 0);
  // The file may be read and written by its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(TorvikWidgetSnapshot::decode(home.read(".local/share/torvik/widgets/widget-status.json")).value(),
            snapshot);
}

TEST(WidgetReloadPolicy, OnlyWhatTheWidgetsDrawCausesAReload) {
  // statusWith leaves agentCount unset, so the last case below tells unset from 0. The slow server
  // is there because the problem-row case edits problems[0].
  const auto base = TorvikWidgetSnapshot::build(statusWith({server("a", "slow")}), 4, 5, 1, {});
  EXPECT_TRUE(WidgetReloadPolicy::displayDiffers(std::nullopt, base));

  struct Case {
    const char* name;
    std::function<void(TorvikWidgetSnapshot&)> change;
    bool differs;
  };
  const std::vector<Case> cases = {
      {"generated", [](auto& s) { s.generated += std::chrono::seconds(5); }, false},
      {"checking", [](auto& s) { s.checking = !s.checking; }, false},
      {"interval", [](auto& s) { s.checkEverySeconds = 60; }, false},
      {"schema", [](auto& s) { s.schema = 2; }, false},
      {"first check", [](auto& s) { s.firstCheckDone = !s.firstCheckDone; }, true},
      {"problem row", [](auto& s) { s.problems[0].status = "broken"; }, true},
      {"fine count", [](auto& s) { s.fineCount += 1; }, true},
      {"tools off unset", [](auto& s) { s.toolsOff.reset(); }, true},
      {"agent count set", [](auto& s) { s.agentCount = 0; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts again from base, so each result belongs to a single change.
    auto next = base;
    c.change(next);
    EXPECT_EQ(WidgetReloadPolicy::displayDiffers(base, next), c.differs);
  }
}

} // namespace
} // namespace torvik::widget_snapshot_test

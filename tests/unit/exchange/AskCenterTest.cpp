/*
 * Runs AskCenter through the life of a request: found in the folder, announced, then answered,
 * expired, withdrawn or thrown out as invalid. CenterKit keeps the folder, the history file and
 * the recorded callbacks outside the center, so a second open() acts as a restart over the same
 * state. Files are noticed on start, on reload or by a timer on the fake loop, because folder
 * watching is replaced by a version without events. One test near the end uses the real loop and
 * the real watch instead.
 */
#include "exchange/AskCenter.h"

#include "exchange/AskNotifier.h"
#include "platform/Json.h"
#include "platform/UUID.h"
#include "support/FakeLoop.h"
#include "support/NoFileEvents.h"
#include "support/RealLoop.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::ask_center_test {
namespace {

using namespace torvik::test;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Date kStart = dateFromSecondsSince1970(1'780'000'000);

// Builds a request without writing it anywhere. The tool is filled in only for actions that need
// one.
AgentAsk askFor(const std::string& server, Date asked, AgentAsk::Action action = AgentAsk::Action::turnOff) {
  AgentAsk ask;
  ask.id = UUID::random();
  ask.server = server;
  ask.action = action;
  if (AgentAsk::needsTool(action)) {
    ask.tool = "search";
  }
  ask.reason = "never used in 30 days";
  ask.agent = "Claude Code";
  ask.asked = asked;
  return ask;
}

/// A center over a temporary home on virtual time, with its callbacks recorded.
struct CenterKit {
  TempHome home;
  FakeLoop loop;
  // The center reads this through a lambda, so a test moves the wall clock by assigning it.
  // Advancing the loop does not change it.
  Date now = kStart;
  fs::path folder = home.path() / ".local/share/torvik/asks";
  fs::path history = home.path() / ".local/share/torvik/asks-answered.json";
  // One entry per callback, not per request, so the tests can also tell how requests were grouped.
  std::vector<std::vector<AgentAsk>> announced;
  std::vector<std::vector<std::string>> gone;
  int changes = 0;
  std::unique_ptr<AskCenter> center;

  CenterKit() { fs::create_directories(folder); }

  /// A new center (a restart of the application) over the same folder and history.
  AskCenter& open() {
    // Assigning the new center destroys the one before, so a reference from an earlier open() must
    // not be used afterwards; the tests then go through kit.center.
    center = std::make_unique<AskCenter>(
        loop, folder, history, [this] { return now; }, [] { return std::make_unique<test::NoFileEvents>(); });
    // The callbacks must be in place before start(), which reads the folder and may already report
    // requests that it finds or ends there.
    center->onNew = [this](const std::vector<AgentAsk>& asks) { announced.push_back(asks); };
    center->onGone = [this](const std::vector<std::string>& ids) { gone.push_back(ids); };
    center->onChange = [this] { ++changes; };
    center->start();
    return *center;
  }
  // Only writes the file. The center learns of it at the next reload, start or timer.
  AgentAsk drop(const std::string& server, Date asked) {
    const AgentAsk ask = askFor(server, asked);
    EXPECT_FALSE(AskBox::write(ask, folder).has_value());
    return ask;
  }
  bool fileOf(const AgentAsk& ask) const { return fs::exists(folder / (ask.id + ".json")); }
  nlohmann::json savedHistory() const {
    return Json::parseObject(home.read(".local/share/torvik/asks-answered.json")).value();
  }
};

TEST(AskCenter, EmptyFolderAnnouncesNothingAndPublishesNothing) {
  CenterKit kit;
  // The kit has already made the folder, so it is removed to leave its creation to start().
  fs::remove_all(kit.folder);
  auto& center = kit.open();
  EXPECT_TRUE(center.waiting().empty());
  EXPECT_TRUE(center.records().empty());
  EXPECT_TRUE(kit.announced.empty());
  struct stat info {};
  ASSERT_EQ(::stat(kit.folder.c_str(), &info), 0) << "start creates the folder";
  // The mask covers the setuid, setgid and sticky bits too, so none of them may be set.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST(AskCenter, NewAskIsAnnouncedOnceEvenAcrossARestart) {
  CenterKit kit;
  auto& center = kit.open();
  const AgentAsk ask = kit.drop("github", kStart - 10s);
  center.reload();

  ASSERT_EQ(kit.announced.size(), 1u);
  EXPECT_EQ(kit.announced[0], std::vector<AgentAsk>{ask});
  EXPECT_EQ(kit.changes, 1);
  // The saved id is what keeps the next center from announcing the same request again.
  EXPECT_EQ(kit.savedHistory()["notified"], nlohmann::json::array({ask.id}));
  ASSERT_EQ(center.records().size(), 1u);
  EXPECT_EQ(center.records()[0].state, AskRecord::State::waiting);
  EXPECT_FALSE(center.records()[0].answered.has_value());
  EXPECT_EQ(center.asks("GitHub"), std::vector<AgentAsk>{ask}) << "names compare normalized";
  EXPECT_EQ(center.ask(ask.id), ask);

  center.reload();
  // This center begins without any memory of the first, apart from the folder and the history
  // file.
  kit.open();
  EXPECT_EQ(kit.announced.size(), 1u) << "no second announcement, not even after a restart";
  EXPECT_EQ(kit.center->waiting(), std::vector<AgentAsk>{ask});
}

// None of these names has a letter or digit. If normalization reduced them all to an empty name, a
// request about one server would appear under another.
TEST(AskCenter, AsksAboutNamesWithoutLettersStayWithTheirOwnServer) {
  CenterKit kit;
  auto& center = kit.open();
  const AgentAsk rocket = kit.drop("\U0001F680", kStart - 10s);
  center.reload();
  EXPECT_EQ(center.asks("\U0001F680"), std::vector<AgentAsk>{rocket});
  EXPECT_TRUE(center.asks("\U0001F525").empty());
  EXPECT_TRUE(center.asks("~~~").empty());
}

TEST(AskCenter, RequestRemovedBySomeoneElseLeavesWithoutARecord) {
  CenterKit kit;
  auto& center = kit.open();
  const AgentAsk ask = kit.drop("github", kStart);
  center.reload();
  // Stands for an agent taking its request back. That is no answer, so there is neither a record
  // nor a call to onGone, and the id also leaves the saved list.
  fs::remove(kit.folder / (ask.id + ".json"));
  center.reload();
  EXPECT_TRUE(center.waiting().empty());
  EXPECT_TRUE(center.answered().empty());
  EXPECT_TRUE(kit.gone.empty());
  EXPECT_EQ(kit.savedHistory()["notified"], nlohmann::json::array());
}

// The limit itself still counts as in time: 86,400 s old is kept, 86,401 s is not.
TEST(AskCenter, RequestsExpireAfterADay) {
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool expired;
  };
  const std::vector<Case> cases = {
      {"just before the deadline", 86'399s, false},
      {"at the deadline", 86'400s, false},
      {"past the deadline", 86'401s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CenterKit kit;
    // Written before the center opens, so the first read already finds it too old. It is then
    // recorded as expired without being announced.
    const AgentAsk ask = kit.drop("github", kStart - c.age);
    auto& center = kit.open();
    EXPECT_EQ(center.waiting().empty(), c.expired);
    EXPECT_EQ(kit.fileOf(ask), !c.expired);
    if (c.expired) {
      ASSERT_EQ(center.answered().size(), 1u);
      EXPECT_EQ(center.answered()[0].state, AskRecord::State::expired);
      // The record holds the time when the expiry was noticed. The deadline itself passed one
      // second before kStart.
      EXPECT_EQ(center.answered()[0].answered, kStart);
      EXPECT_EQ(kit.gone, std::vector<std::vector<std::string>>{{ask.id}});
      EXPECT_TRUE(kit.announced.empty());
    }
  }
}

TEST(AskCenter, AnsweringRecordsTheOutcomeAndWithdrawsTheNotification) {
  CenterKit kit;
  // Keeps what would be posted and removed, so no desktop notification appears.
  struct Recorder final : DesktopNotifications {
    std::vector<Notification> posted;
    std::vector<std::vector<std::string>> removed;
    void post(const Notification& n, OnClick) override { posted.push_back(n); }
    void remove(const std::vector<std::string>& ids) override { removed.push_back(ids); }
  } notifications;
  AskNotifier notifier(kit.loop, notifications,
                       [](const std::string&) { return std::optional(std::vector<std::string>{}); });
  auto& center = kit.open();
  // These replace the callbacks set by open(), so the kit's own lists stay empty from here on.
  // onChange is still the kit's.
  center.onNew = [&notifier](const std::vector<AgentAsk>& asks) { notifier.post(asks); };
  center.onGone = [&notifier](const std::vector<std::string>& ids) { notifier.remove(ids); };

  const AgentAsk first = kit.drop("github", kStart - 5s);
  const AgentAsk second = kit.drop("figma", kStart - 1s);
  center.reload();
  ASSERT_EQ(notifications.posted.size(), 2u);
  // The request asked first is posted first, four seconds ahead of the other.
  EXPECT_EQ(notifications.posted[0].id, first.id);

  // Moves the clock so that the answer time differs from the time of the first read.
  kit.now = kStart + 1min;
  const int before = kit.changes;
  center.answerNo(first.id);
  EXPECT_EQ(notifications.removed, std::vector<std::vector<std::string>>{{first.id}});
  EXPECT_FALSE(kit.fileOf(first));
  EXPECT_EQ(kit.changes, before + 1);
  center.completed(second.id);

  // Both were answered at the same moment, so the time of the answer alone does not explain the
  // order checked here.
  const auto records = center.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, second.id) << "newest first";
  EXPECT_EQ(records[0].state, AskRecord::State::done);
  EXPECT_EQ(records[1].state, AskRecord::State::no);
  EXPECT_EQ(records[1].answered, kStart + 1min);

  // An answer for an id that no longer waits changes nothing.
  center.answerNo(first.id);
  center.completed("6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(center.records(), records);
  // One removal for each of the two answers, and none for the repeated or unknown id.
  EXPECT_EQ(notifications.removed.size(), 2u);
}

TEST(AskCenter, HistoryKeepsFiftyRecordsOfTheLastWeekAcrossARestart) {
  CenterKit kit;
  auto& center = kit.open();
  // One answer more than the history keeps. All carry the same time, so server0 must go because of
  // its position, not its age.
  for (int i = 0; i < 51; ++i) {
    const AgentAsk ask = kit.drop("server" + std::to_string(i), kStart);
    center.reload();
    center.answerNo(ask.id);
  }
  EXPECT_EQ(center.answered().size(), 50u);
  EXPECT_EQ(center.answered().back().server, "server1") << "the oldest record went";

  kit.open();
  EXPECT_EQ(kit.center->answered().size(), 50u);

  // A week later to the second the records stay; one second more and they go.
  kit.now = kStart + AskCenter::kHistoryAge;
  // Opening again makes the center judge the age of the saved records by the new clock.
  kit.open();
  EXPECT_EQ(kit.center->answered().size(), 50u);
  kit.now += 1s;
  kit.open();
  EXPECT_TRUE(kit.center->answered().empty());
}

TEST(AskCenter, HistoryOfAnotherFormIsIgnoredWhole) {
  CenterKit kit;
  AskRecord record;
  record.id = UUID::random();
  record.server = "github";
  record.agent = "Cursor";
  record.asked = kStart - 1h; // no answer time: aged by the time it was asked
  record.state = AskRecord::State::no;
  const nlohmann::json answered = nlohmann::json::array({record.toJson()});
  // The record is valid but the "notified" list is missing, and that is enough for the whole
  // history to be ignored.
  kit.home.write(".local/share/torvik/asks-answered.json", nlohmann::json{{"answered", answered}}.dump());
  EXPECT_TRUE(kit.open().answered().empty());

  kit.home.write(".local/share/torvik/asks-answered.json",
                 nlohmann::json{{"answered", answered}, {"notified", nlohmann::json::array()}}.dump());
  EXPECT_EQ(kit.open().answered(), std::vector<AskRecord>{record});
  // The record was asked an hour before kStart and has no answer time, so it is now one hour past
  // the limit. Counted from kStart it would still be kept.
  kit.now = kStart + AskCenter::kHistoryAge;
  EXPECT_TRUE(kit.open().answered().empty());
}

// The history already holds an expired record for an id whose file lies in the folder again. The
// old record must not keep the request from waiting, and the new outcome must replace it.
TEST(AskCenter, SameIdAnsweredAgainKeepsOnlyTheNewestRecord) {
  CenterKit kit;
  const AgentAsk ask = kit.drop("github", kStart);
  AskRecord earlier;
  earlier.id = ask.id;
  earlier.server = ask.server;
  earlier.agent = ask.agent;
  earlier.asked = ask.asked;
  earlier.state = AskRecord::State::expired;
  earlier.answered = kStart - 1h;
  kit.home.write(".local/share/torvik/asks-answered.json",
                 nlohmann::json{{"answered", nlohmann::json::array({earlier.toJson()})},
                                {"notified", nlohmann::json::array()}}
                     .dump());
  auto& center = kit.open();
  center.completed(ask.id);
  ASSERT_EQ(center.answered().size(), 1u);
  EXPECT_EQ(center.answered()[0].state, AskRecord::State::done);
}

TEST(AskCenter, InvalidEntriesAreRemovedWithoutARecord) {
  CenterKit kit;
  const std::string id = UUID::random();
  kit.home.write(".local/share/torvik/asks/notes.txt", "hello");
  kit.home.write(".local/share/torvik/asks/" + id + ".json", "{not json");
  ::chmod((kit.folder / (id + ".json")).c_str(), 0600);
  const AgentAsk readable = askFor("github", kStart);
  const std::string open = UUID::random();
  kit.home.write(".local/share/torvik/asks/" + open + ".json", AskBox::encode(readable));
  ::chmod((kit.folder / (open + ".json")).c_str(), 0644); // others may read it: not ours alone
  // Dated 301 s ahead of the center's clock. Writing such a request succeeds; reading it must not.
  const AgentAsk future = askFor("github", kStart + 301s);
  ASSERT_FALSE(AskBox::write(future, kit.folder).has_value());

  auto& center = kit.open();
  EXPECT_TRUE(center.waiting().empty());
  EXPECT_TRUE(center.answered().empty());
  EXPECT_TRUE(fs::is_empty(kit.folder));
  // One change for the whole read, however many entries it removed.
  EXPECT_EQ(kit.changes, 1);
  EXPECT_TRUE(kit.gone.empty());
}

// A folder cannot be unlinked, so the entry is met again at every read. Were it reported each
// time, the change it causes would repeat without end.
TEST(AskCenter, EntryThatCannotBeRemovedIsReportedOnce) {
  CenterKit kit;
  fs::create_directories(kit.folder / "stuck"); // unlink refuses a folder
  auto& center = kit.open();
  EXPECT_EQ(kit.changes, 1);
  center.reload();
  center.reload();
  EXPECT_EQ(kit.changes, 1) << "no status rewrite at every folder event";
}

TEST(AskCenter, AskEndsAtItsDeadlineWithoutWaitingForTheNextRead) {
  CenterKit kit;
  // The wall clock follows the loop's virtual time.
  const auto loopStart = kit.loop.now();
  const auto wallNow = [&kit, loopStart] { return kStart + (kit.loop.now() - loopStart); };
  // The deadlines fall 10 s and 700 s after kStart, one before the first re-read at 300 s and one
  // between two later ones.
  const AgentAsk older = kit.drop("github", kStart - 86'400s + 10s);
  const AgentAsk newer = kit.drop("figma", kStart - 86'400s + 700s);
  // Built by hand because open() would use the kit's fixed clock. onNew and onChange stay unset,
  // which the center has to accept.
  kit.center = std::make_unique<AskCenter>(kit.loop, kit.folder, kit.history, wallNow,
                                           [] { return std::make_unique<test::NoFileEvents>(); });
  kit.center->onGone = [&kit](const std::vector<std::string>& ids) { kit.gone.push_back(ids); };
  auto& center = *kit.center;
  center.start();
  ASSERT_EQ(center.waiting().size(), 2u);
  EXPECT_FALSE(AskCenter::isExpired(older, wallNow()));

  // Long before the 300 s re-read, each ask ends a moment after its own deadline.
  kit.loop.advance(10s);
  // At exactly 10 s the older request has reached its deadline but not passed it, so it still
  // waits. One second later it is over.
  EXPECT_EQ(center.waiting().size(), 2u);
  kit.loop.advance(1s);
  ASSERT_EQ(center.waiting().size(), 1u);
  EXPECT_EQ(center.waiting()[0].id, newer.id);
  EXPECT_TRUE(AskCenter::isExpired(older, wallNow()));
  EXPECT_EQ(center.answered().at(0).state, AskRecord::State::expired);
  EXPECT_EQ(kit.gone, std::vector<std::vector<std::string>>{{older.id}});

  // Brings the time to 701 s, one past the newer deadline. The re-reads at 300 s and 600 s lie
  // within this step and leave the request alone.
  kit.loop.advance(690s);
  EXPECT_TRUE(center.waiting().empty());
  EXPECT_FALSE(kit.fileOf(newer));
  // Nothing waits, so only the folder's own re-read stays scheduled.
  EXPECT_EQ(kit.loop.pendingTimers(), 1u);
}

TEST(AskCenter, AnsweredAskNoLongerHoldsADeadlineTimer) {
  CenterKit kit;
  const AgentAsk ask = kit.drop("github", kStart);
  auto& center = kit.open();
  // One timer for the regular re-read and one for the deadline of the waiting request.
  EXPECT_EQ(kit.loop.pendingTimers(), 2u);
  center.answerNo(ask.id);
  EXPECT_EQ(kit.loop.pendingTimers(), 1u);
}

TEST(AskCenter, TimerReadsTheFolderEveryFiveMinutes) {
  CenterKit kit;
  auto& center = kit.open();
  EXPECT_FALSE(center.isWatching());
  kit.drop("github", kStart);
  // One second short of the interval nothing may have been read yet, which shows that the timer
  // and not the write brings the request in.
  kit.loop.advance(AskCenter::kReloadInterval - 1s);
  EXPECT_TRUE(center.waiting().empty());
  kit.loop.advance(1s);
  EXPECT_EQ(center.waiting().size(), 1u);
  kit.drop("figma", kStart);
  // A full interval after the first re-read, so the timer must have been set again by then.
  kit.loop.advance(AskCenter::kReloadInterval);
  EXPECT_EQ(center.waiting().size(), 2u);
}

// Uses the center's default clock and file events, so the request is dated with the system clock.
// The 20 s limit is far below the 300 s re-read, which leaves the watch as the way it can be
// noticed in time.
TEST(AskCenter, FolderWatchNoticesANewRequestSoon) {
  TempHome home;
  RealLoop loop;
  const fs::path folder = home.path() / "asks";
  AskCenter center(loop, folder, home.path() / "asks-answered.json");
  int announced = 0;
  center.onNew = [&announced](const std::vector<AgentAsk>& asks) {
    announced += static_cast<int>(asks.size());
  };
  // The watch must be running before the request is written, or the file could be picked up by the
  // first read.
  center.start();
  ASSERT_TRUE(center.isWatching());
  ASSERT_FALSE(AskBox::write(askFor("github", std::chrono::system_clock::now()), folder).has_value());
  EXPECT_TRUE(loop.runUntil([&] { return announced == 1; }, 20s));
}

TEST(AskCenter, AsksFolderThatIsALinkIsNeitherChangedNorRead) {
  CenterKit kit;
  const fs::path shared = kit.home.path() / "shared";
  const AgentAsk ask = askFor("github", kStart);
  ASSERT_FALSE(AskBox::write(ask, shared).has_value());
  ::chmod(shared.c_str(), 01777);
  // The kit's own folder has to go first, since the link takes its path.
  fs::remove_all(kit.folder);
  fs::create_directory_symlink(shared, kit.folder);

  auto& center = kit.open();
  struct stat info {};
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  // start() gives its own folder mode 0700. Applied through the link, that would lock other users
  // out of a shared folder.
  EXPECT_EQ(info.st_mode & 07777, 01777u) << "the link's target keeps its mode";
  EXPECT_TRUE(center.waiting().empty());
  // The request inside is valid, so that it is neither waiting nor removed shows that the link was
  // not followed.
  EXPECT_TRUE(fs::exists(shared / (ask.id + ".json")));
}

} // namespace
} // namespace torvik::ask_center_test

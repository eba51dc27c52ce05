/*
 * Drives the hot key with a fake grabber, an in-memory store and a loop whose time the tests
 * advance, so no key is really grabbed and no test waits. The hot key owns the grabber, and
 * Fixture keeps a plain pointer to it through which the tests set its answers and play the
 * desktop's part with onPressed and onRefused. A change in the store reaches the hot key through a
 * direct sync, or by itself once the loop runs its pending work. The counts of grabs and releases
 * then show whether a step touched the shortcut or left it alone.
 */
#include "ui/desktop/GlobalHotKey.h"

#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <set>

namespace torvik::global_hot_key_test {
namespace {

/// Records grabs; refuses the shortcuts another program "holds".
class FakeGrabber final : public KeyGrabber {
public:
  bool grab(const PanelShortcut& shortcut) override {
    // Refused tries count as well, which is how the tests tell a retry from no retry.
    ++grabs;
    // Compares the key code alone, so a held code refuses every shortcut on that key.
    if (held.count(shortcut.keyCode)) {
      return false;
    }
    current = shortcut;
    return true;
  }
  void release() override {
    ++releases;
    current.reset();
  }
  bool canRetry() const override { return retries; }
  bool keepsGrabWhileRecording() const override { return keeps; }
  GrabRefusal refusal() const override { return why; }

  // Lets the hot key try a refused grab again on a timer; when false, a new try needs a sync or a
  // change.
  bool retries = false;
  std::set<uint32_t> held;
  std::optional<PanelShortcut> current;
  int grabs = 0;
  int releases = 0;
  // When true, the hot key leaves the grab in place during recording and must ignore its presses
  // itself.
  bool keeps = false;
  GrabRefusal why = GrabRefusal::taken;
};

// The loop is declared before the store and the hot key that use it, so it outlives them both.
struct Fixture {
  Fixture() {
    auto owned = std::make_unique<FakeGrabber>();
    // Taken before the move gives the grabber away; valid for as long as the hot key lives.
    grabber = owned.get();
    hotKey = std::make_unique<GlobalHotKey>(std::move(owned), loop);
  }
  // Kept apart from the constructor so that a test can set the grabber's answers before the first
  // grab.
  void start() {
    hotKey->start(defaults, [this] { ++presses; });
  }
  test::FakeLoop loop;
  std::shared_ptr<ObservedDefaults> defaults =
      std::make_shared<ObservedDefaults>(std::make_shared<MemoryDefaults>(), loop);
  FakeGrabber* grabber = nullptr;
  std::unique_ptr<GlobalHotKey> hotKey;
  int presses = 0;
};

TEST(GlobalHotKey, RegistersTheDefaultShortcutAndRunsTheActionOnAPress) {
  Fixture f;
  f.start();
  ASSERT_TRUE(f.grabber->current);
  EXPECT_EQ(*f.grabber->current, PanelShortcut::defaultShortcut());
  EXPECT_FALSE(f.hotKey->isTaken());
  f.grabber->onPressed();
  EXPECT_EQ(f.presses, 1);

  // A second start changes nothing.
  f.hotKey->start(f.defaults, [] {});
  // The count still rises, to 2: the empty action of the second start did not replace the first
  // one.
  f.grabber->onPressed();
  EXPECT_EQ(f.presses, 2);
}

TEST(GlobalHotKey, AShortcutAnotherProgramHoldsIsTakenAndRetriedAtTheNextSync) {
  Fixture f;
  f.grabber->held.insert(PanelShortcut::defaultShortcut().keyCode);
  f.start();
  EXPECT_TRUE(f.hotKey->isTaken());
  EXPECT_FALSE(f.hotKey->registered());

  f.grabber->held.clear();
  // canRetry is false here, so no timer is at work and this sync alone makes the second try.
  f.hotKey->sync();
  EXPECT_FALSE(f.hotKey->isTaken());
  EXPECT_TRUE(f.hotKey->registered());
}

TEST(GlobalHotKey, AGrabTheDesktopRefusesLaterIsTakenAndRetriedAtTheNextSync) {
  Fixture f;
  f.start();
  ASSERT_TRUE(f.hotKey->registered());
  f.grabber->current.reset(); // the desktop dropped it
  // The grab had been accepted, so the hot key must take back what it reported as registered.
  f.grabber->onRefused();
  EXPECT_TRUE(f.hotKey->isTaken());
  EXPECT_FALSE(f.hotKey->registered());

  f.hotKey->sync();
  EXPECT_EQ(f.grabber->grabs, 2);
  EXPECT_EQ(f.grabber->releases, 0) << "a refused grab is gone already";
  EXPECT_FALSE(f.hotKey->isTaken());
  EXPECT_TRUE(f.hotKey->registered());
}

TEST(GlobalHotKey, ASyncThatChangesNothingKeepsTheGrab) {
  Fixture f;
  f.start();
  f.defaults->set("somethingElse", true);
  f.hotKey->sync();
  EXPECT_EQ(f.grabber->grabs, 1);
  EXPECT_EQ(f.grabber->releases, 0);

  PanelShortcut other;
  other.keyCode = 40;
  other.key = "K";
  PanelShortcut::save(other, *f.defaults);
  f.hotKey->sync();
  // Start made the first grab; the new shortcut adds one release of the old and one grab of its
  // own.
  EXPECT_EQ(f.grabber->grabs, 2);
  EXPECT_EQ(f.grabber->releases, 1);
  EXPECT_EQ(f.hotKey->registered(), other);
}

TEST(GlobalHotKey, TurningItOffReleasesTheGrabAndClearsTaken) {
  Fixture f;
  f.grabber->held.insert(PanelShortcut::defaultShortcut().keyCode);
  f.start();
  ASSERT_TRUE(f.hotKey->isTaken());
  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, false);
  f.hotKey->sync();
  // There was no grab to release in this half, yet the taken state must go; the second half turns
  // off a grab that was really held.
  EXPECT_FALSE(f.hotKey->isTaken());

  f.grabber->held.clear();
  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, true);
  f.hotKey->sync();
  ASSERT_TRUE(f.grabber->current);
  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, false);
  f.hotKey->sync();
  EXPECT_FALSE(f.grabber->current);
  EXPECT_FALSE(f.hotKey->registered());
}

// A desktop that offers no global shortcut refuses every key: the hot key says so, for the
// settings to word it, rather than reading as a key another program holds.
TEST(GlobalHotKey, ADesktopWithoutGlobalShortcutsReadsAsNotOfferedUntilTurnedOff) {
  struct Case {
    const char* name;
    bool refusedLater; ///< the grab is accepted, then refused, as the portal answers
    GrabRefusal why;
  };
  const Case cases[] = {
      {"refused at the grab", false, GrabRefusal::notOffered},
      {"refused after the grab", true, GrabRefusal::notOffered},
      {"a key another program holds", false, GrabRefusal::taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.grabber->why = c.why;
    if (!c.refusedLater) {
      f.grabber->held.insert(PanelShortcut::defaultShortcut().keyCode);
    }
    int told = 0;
    // Connected before start, so a refusal at the first grab is counted too. Each case expects one
    // signal when the shortcut becomes taken and a second when it is turned off.
    QObject::connect(f.hotKey.get(), &GlobalHotKey::isTakenChanged, f.hotKey.get(), [&] { ++told; });
    f.start();
    if (c.refusedLater) {
      ASSERT_FALSE(f.hotKey->isTaken());
      f.grabber->current.reset();
      f.grabber->onRefused();
    }
    ASSERT_TRUE(f.hotKey->isTaken());
    // A shortcut that is not offered reads as taken too; the grabber's reason tells the two apart.
    EXPECT_EQ(f.hotKey->notOffered(), c.why == GrabRefusal::notOffered);
    EXPECT_EQ(told, 1);

    f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, false);
    f.hotKey->sync();
    EXPECT_FALSE(f.hotKey->isTaken());
    EXPECT_FALSE(f.hotKey->notOffered());
    EXPECT_EQ(told, 2);
  }

  // The real stand-in of such a desktop.
  test::FakeLoop loop;
  auto defaults = std::make_shared<ObservedDefaults>(std::make_shared<MemoryDefaults>(), loop);
  GlobalHotKey none(std::make_unique<NoKeyGrabber>(), loop);
  none.start(defaults, [] {});
  EXPECT_TRUE(none.isTaken());
  EXPECT_TRUE(none.notOffered());
}

TEST(GlobalHotKey, RecordingHoldsNoGrabAndKeepsTakenUntilItEnds) {
  Fixture f;
  f.start();
  f.hotKey->setRecording(true);
  EXPECT_FALSE(f.grabber->current) << "the old shortcut must not toggle the panel while recording";

  PanelShortcut recorded;
  recorded.keyCode = 3;
  recorded.key = "F";
  PanelShortcut::save(recorded, *f.defaults);
  f.grabber->held.insert(3);
  // The loop has not run since the save, so ending the recording must itself read the stored
  // shortcut and try it.
  f.hotKey->setRecording(false);
  EXPECT_TRUE(f.hotKey->isTaken()) << "the newly recorded shortcut is held elsewhere";

  f.hotKey->setRecording(true);
  EXPECT_TRUE(f.hotKey->isTaken()) << "recording keeps the taken state for the recorder to show";
}

PanelShortcut shortcutOn(uint32_t keyCode, const std::string& key) {
  PanelShortcut shortcut;
  shortcut.keyCode = keyCode;
  shortcut.key = key;
  return shortcut;
}

TEST(GlobalHotKey, FollowsTheStoredPreferencesWhoeverChangesThem) {
  Fixture f;
  f.start();
  // Connected after start, so the first activation is not in the list; only turning off and on
  // again adds to it.
  std::vector<bool> active;
  QObject::connect(f.hotKey.get(), &GlobalHotKey::isActiveChanged, f.hotKey.get(),
                   [&] { active.push_back(f.hotKey->isActive()); });

  // A new shortcut written into the store (as the settings do) is grabbed without anyone
  // telling the hot key.
  const PanelShortcut other = shortcutOn(40, "K");
  PanelShortcut::save(other, *f.defaults);
  // The store's notice waits in the loop; until this runs, the hot key still holds the old
  // shortcut.
  f.loop.runPending();
  EXPECT_EQ(f.grabber->current, other);
  EXPECT_EQ(f.hotKey->registered(), other);

  // Other preferences leave the grab alone.
  f.defaults->set(AppPreferences::Keys::kAppTheme, "dark");
  f.loop.runPending();
  EXPECT_EQ(f.grabber->grabs, 2);

  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, false);
  f.loop.runPending();
  EXPECT_FALSE(f.grabber->current);
  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, true);
  f.loop.runPending();
  EXPECT_EQ(f.grabber->current, other);
  EXPECT_EQ(active, (std::vector<bool>{false, true})) << "a swap of shortcuts never reads as inactive";
}

TEST(GlobalHotKey, ATakenShortcutIsTriedAgainUntilTheOtherProgramLetsItGo) {
  struct Case {
    const char* name;
    bool retries;
    int grabsWhileHeld; ///< after a minute of the shortcut being held elsewhere
  };
  // With retries, one grab at start and one every 3000 ms of the 60,000 make 1 + 20 = 21; without
  // them the first stays the only one. The 3000 has to agree with kRetryInterval.
  const Case cases[] = {{"a desktop that frees keys", true, 1 + 60'000 / 3000},
                        {"a desktop that may ask the user", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.grabber->retries = c.retries;
    f.grabber->held.insert(PanelShortcut::defaultShortcut().keyCode);
    f.start();
    ASSERT_TRUE(f.hotKey->isTaken());
    f.loop.advance(std::chrono::minutes(1));
    EXPECT_EQ(f.grabber->grabs, c.grabsWhileHeld);
    EXPECT_TRUE(f.hotKey->isTaken());

    f.grabber->held.clear();
    // The key is free by now, but only the case with a timer finds out; the other stays taken
    // until something asks for a sync.
    f.loop.advance(GlobalHotKey::kRetryInterval);
    EXPECT_EQ(f.hotKey->isTaken(), !c.retries);
    EXPECT_EQ(f.hotKey->isActive(), c.retries);
    // Once held, or while nothing can come of it, nothing waits to try again.
    EXPECT_EQ(f.loop.pendingTimers(), 0u);
  }
}

TEST(GlobalHotKey, NoRetryRunsWhileRecordingOrAfterTheShortcutIsTurnedOff) {
  Fixture f;
  f.grabber->retries = true;
  f.grabber->held.insert(PanelShortcut::defaultShortcut().keyCode);
  f.start();
  f.hotKey->setRecording(true);
  // Long enough for ten retries at 3 seconds each, so a timer left running would show in the
  // count.
  f.loop.advance(std::chrono::seconds(30));
  EXPECT_EQ(f.grabber->grabs, 1) << "the recorder listens: no grab meanwhile";
  f.hotKey->setRecording(false);
  // The end of the recording tries at once, without waiting for an interval; this is the second
  // grab.
  EXPECT_EQ(f.grabber->grabs, 2);

  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, false);
  f.loop.runPending();
  f.loop.advance(std::chrono::seconds(30));
  EXPECT_EQ(f.grabber->grabs, 2);
  EXPECT_FALSE(f.hotKey->isTaken());
}

TEST(GlobalHotKey, AGrabTheDesktopDropsLaterIsTriedAgainWhereThatCanSucceed) {
  Fixture f;
  f.grabber->retries = true;
  f.start();
  f.grabber->current.reset();
  f.grabber->onRefused();
  ASSERT_TRUE(f.hotKey->isTaken());
  // No sync is called: a refusal that comes after the grab must start the retry timer as well.
  f.loop.advance(GlobalHotKey::kRetryInterval);
  EXPECT_FALSE(f.hotKey->isTaken());
  EXPECT_TRUE(f.grabber->current);
}

TEST(GlobalHotKey, AGrabKeptWhileRecordingIgnoresItsPressesAndIsBoundAgainOnlyForANewShortcut) {
  Fixture f;
  f.grabber->keeps = true;
  f.start();
  ASSERT_EQ(f.grabber->grabs, 1);

  f.hotKey->setRecording(true);
  EXPECT_TRUE(f.grabber->current) << "the portal's session is kept";
  EXPECT_EQ(f.grabber->releases, 0);
  f.grabber->onPressed();
  EXPECT_EQ(f.presses, 0) << "its activations are ignored while recording";

  // The stored shortcut is compared with the one still held: equal here, so nothing is bound; the
  // different one saved below takes the count to 2.
  f.hotKey->setRecording(false);
  EXPECT_EQ(f.grabber->grabs, 1) << "the same shortcut is not bound again";
  f.grabber->onPressed();
  EXPECT_EQ(f.presses, 1);

  f.hotKey->setRecording(true);
  PanelShortcut recorded;
  recorded.keyCode = 3;
  recorded.key = "F";
  PanelShortcut::save(recorded, *f.defaults);
  f.hotKey->setRecording(false);
  EXPECT_EQ(f.grabber->grabs, 2);
  EXPECT_EQ(f.grabber->current, recorded);

  // Switched off while recording, the kept grab goes too.
  f.hotKey->setRecording(true);
  f.defaults->set(AppPreferences::Keys::kOpenPanelHotKey, false);
  // Recording is still on: turning off takes effect at this sync and does not wait for the
  // recording to end.
  f.hotKey->sync();
  EXPECT_FALSE(f.grabber->current);
}

} // namespace
} // namespace torvik::global_hot_key_test

// The General tab: what each control stores, whom it tells, and the one caption line.
#include "settings/GeneralPane.h"

#include "SettingsTestKit.h"
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/FakeLoop.h"
#include "support/GroupBuilder.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::general_pane_test {
namespace {

using namespace std::chrono_literals;
namespace Keys = AppPreferences::Keys;
using Tone = CaptionLine::Tone;

// Tests GeneralPane against an in-memory preference store and fakes for the engine, usage store
// and login item. A test calls a setter or moves the slider, then reads the store, the fakes'
// records or the caption to see what was kept and who was told. The caption is computed on request
// from the shortcut state passed in and the pane's own inputs, with one message winning over the
// rest. Counting changed() signals shows when the pane would redraw.
struct GeneralRig {
  test::FakeLoop loop;
  std::shared_ptr<MemoryDefaults> store = std::make_shared<MemoryDefaults>();
  test::FakeSettingsEngine engine;
  test::FakeUsage usage;
  test::FakeLoginItem login;
  bool widgetsUsable = true;
  // Declared last so that it is destroyed first, while the loop and the fakes it holds pointers to
  // still exist.
  std::unique_ptr<GeneralPane> pane;

  // Passing false leaves out both the engine and the usage store; the login item stays.
  explicit GeneralRig(bool withEngine = true) {
    // The widgets check is a function, not a value, so a test can flip widgetsUsable after the
    // pane is built and see the next caption follow.
    pane = std::make_unique<GeneralPane>(GeneralPane::Services{loop, store, withEngine ? &engine : nullptr,
                                                               withEngine ? &usage : nullptr, &login,
                                                               [this] { return widgetsUsable; }});
  }
};

TEST(GeneralPane, TheCaptionIsTheFirstRowThatApplies) {
  // Different from the default Ctrl+Alt+M, so a caption that names Ctrl+Alt+K must have taken it
  // from the inputs.
  const PanelShortcut other{40, 0x1800, "K"};
  GeneralPane::CaptionInputs quiet;
  struct Case {
    const char* name;
    std::function<void(GeneralPane::CaptionInputs&)> arrange;
    CaptionLine line;
  };
  // The order that the cases pin down, strongest first: a login item error, a refused shortcut
  // that is switched on, an unusable widgets folder, then the check interval. Several cases also
  // set a weaker condition, to show that it loses.
  const Case cases[] = {
      {"automatic checks",
       [](auto&) {},
       {"Refresh in the panel checks right away, and a changed config is checked by itself.",
        Tone::explanation}},
      {"manual checks",
       [](auto& in) { in.shownInterval = ProbeInterval::manual; },
       {"Checks only when you press Refresh in the panel.", Tone::explanation}},
      {"widgets folder",
       [](auto& in) {
         // Manual checks are set as well, yet the warning wins over the explanation.
         in.widgetsFolderUsable = false;
         in.shownInterval = ProbeInterval::manual;
       },
       {"Widgets can't get data: torvik can't open its widgets folder.", Tone::warning}},
      {"taken shortcut",
       [&](auto& in) {
         in.grab = ShortcutGrab::taken;
         in.shortcut = other;
         // Would give the widgets warning by itself; the shortcut's message ranks above it.
         in.widgetsFolderUsable = false;
       },
       {"Another app already uses Ctrl+Alt+K, so torvik can't. Pick another one.", Tone::warning}},
      {"a desktop without global shortcuts names no other app and asks for no other key",
       [&](auto& in) {
         in.grab = ShortcutGrab::notOffered;
         in.shortcut = other;
         in.widgetsFolderUsable = false;
       },
       {"This desktop lets no app set a global shortcut. To open the panel with keys anyway, add a shortcut "
        "in your desktop's keyboard settings that runs the command torvik.",
        Tone::warning}},
      {"a refused shortcut that is switched off says nothing",
       [](auto& in) {
         in.grab = ShortcutGrab::taken;
         // A refusal matters only while the shortcut is on. Here the choice falls through to the
         // interval, since the other inputs are at their quiet defaults.
         in.hotKeyOn = false;
       },
       {"Refresh in the panel checks right away, and a changed config is checked by itself.",
        Tone::explanation}},
      {"nor does a shortcut the desktop does not offer, switched off",
       [](auto& in) {
         in.grab = ShortcutGrab::notOffered;
         in.hotKeyOn = false;
       },
       {"Refresh in the panel checks right away, and a changed config is checked by itself.",
        Tone::explanation}},
      {"login item error wins",
       [](auto& in) {
         // The error text becomes the caption unchanged, and it beats the taken shortcut set on
         // the next line.
         in.launchError = "write ~/.config/autostart/torvik.desktop: Read-only file system";
         in.grab = ShortcutGrab::taken;
       },
       {"write ~/.config/autostart/torvik.desktop: Read-only file system", Tone::error}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, so that what one case arranges doesn't leak into the next.
    GeneralPane::CaptionInputs inputs = quiet;
    c.arrange(inputs);
    EXPECT_EQ(GeneralPane::captionFor(inputs), c.line);
  }
}

TEST(GeneralPane, TheCaptionFollowsTheKnobWhileItIsDragged) {
  GeneralRig rig;
  EXPECT_EQ(rig.pane->caption(ShortcutGrab::usable).text,
            "Refresh in the panel checks right away, and a changed config is checked by itself.");
  rig.pane->slider().editingChanged(true);
  // 5.8 is nearest to stop 6, Manual. The drag hasn't ended and nothing is stored yet, so the
  // caption must come from the stop shown, not from the stored interval.
  rig.pane->slider().moved(5.8, true);
  EXPECT_EQ(rig.pane->caption(ShortcutGrab::usable).text, "Checks only when you press Refresh in the panel.");
  rig.widgetsUsable = false;
  // The folder is asked about again for each caption, and its warning outranks the manual
  // explanation.
  EXPECT_EQ(rig.pane->caption(ShortcutGrab::usable).tone, Tone::warning);
}

TEST(GeneralPane, AnIntervalChangeIsStoredAndTheEngineToldOnlyWhenItChanged) {
  GeneralRig rig;
  // Stop 3 is 30 minutes, stored as 1800 seconds. The false means that this isn't a drag, so the
  // store happens within the call.
  rig.pane->slider().moved(3.0, false);
  EXPECT_EQ(rig.store->integer(Keys::kProbeInterval), 1800);
  EXPECT_EQ(rig.engine.intervalChanges, 1);
  // The same stop again: the engine's count must stay at 1, because an unchanged interval isn't
  // passed on.
  rig.pane->slider().moved(3.0, false);
  EXPECT_EQ(rig.engine.intervalChanges, 1);

  GeneralRig without(false);
  // Stop 6 is Manual, stored as 0. With a null engine the pane must skip telling it but still
  // store.
  without.pane->slider().moved(6.0, false);
  EXPECT_EQ(without.store->integer(Keys::kProbeInterval), 0) << "without an engine it is only stored";
}

TEST(GeneralPane, UsageCountingStoresThirtyDaysOrOffAndTellsTheUsageStore) {
  GeneralRig rig;
  // One healthy and one broken group, to show that health doesn't filter the names sent to the
  // usage store.
  rig.engine.groupList = {test::GroupBuilder("My-Server", HealthState::healthy).group(),
                          test::GroupBuilder("git", HealthState::broken).group()};
  EXPECT_FALSE(rig.pane->usageCounting());
  rig.pane->setUsageCounting(true);
  EXPECT_EQ(rig.store->integer(Keys::kUsageWindow), 30);
  ASSERT_EQ(rig.usage.windowChanges.size(), 1u);
  // The names arrive normalised: "My-Server" becomes "myserver", without capitals or hyphen.
  EXPECT_EQ(rig.usage.windowChanges[0], (std::set<std::string>{"myserver", "git"}));

  // Written straight to the store, behind the pane's back. Switching on again must not replace -1
  // with 30, or an all-time window would be lost.
  rig.store->set(Keys::kUsageWindow, -1);
  EXPECT_TRUE(rig.pane->usageCounting()) << "all time counts as on";
  rig.pane->setUsageCounting(true);
  EXPECT_EQ(rig.store->integer(Keys::kUsageWindow), -1) << "already on: the window is kept";
  rig.pane->setUsageCounting(false);
  EXPECT_EQ(rig.store->integer(Keys::kUsageWindow), 0);
  // Two calls in all: the first switch on and the switch off. Switching on while already on told
  // nobody.
  EXPECT_EQ(rig.usage.windowChanges.size(), 2u);
}

TEST(GeneralPane, TheLoginToggleShowsWhatTheDesktopReports) {
  GeneralRig rig;
  EXPECT_FALSE(rig.pane->launchAtLogin());
  rig.pane->setLaunchAtLogin(true);
  EXPECT_TRUE(rig.pane->launchAtLogin());
  EXPECT_FALSE(rig.pane->launchError().has_value());

  // The entry was removed by hand: the pane shows it once it reads again.
  rig.login.enabled = false;
  // The pane keeps the state it last read, so a change made outside shows only after this call.
  rig.pane->readLoginItem();
  EXPECT_FALSE(rig.pane->launchAtLogin());

  rig.login.failure = "create ~/.config/autostart: Permission denied";
  rig.pane->setLaunchAtLogin(true);
  // The toggle shows what the service reports after the attempt. The change failed, so it stays
  // off although true was asked for.
  EXPECT_FALSE(rig.pane->launchAtLogin()) << "not the state asked for";
  EXPECT_EQ(rig.pane->caption(ShortcutGrab::usable),
            (CaptionLine{"create ~/.config/autostart: Permission denied", Tone::error}));
  rig.login.failure.reset();
  rig.pane->setLaunchAtLogin(true);
  EXPECT_FALSE(rig.pane->launchError().has_value()) << "a success clears the error";
}

TEST(GeneralPane, AFailedLoginChangeIsReportedUntilThePaneIsLeft) {
  GeneralRig rig;
  rig.login.failure = "create folder /home/u/.config/autostart: Not a directory";
  rig.pane->setLaunchAtLogin(true);
  // The window coming forward reads the login item again; the error stays.
  rig.pane->readLoginItem();
  // Reading the login item succeeds here, but only a successful change or leaving the pane may
  // clear the error.
  EXPECT_EQ(rig.pane->caption(ShortcutGrab::usable).tone, Tone::error);

  int changes = 0;
  // Connected after the failed attempt, so the count covers only the calls to left().
  rig.pane->changed().connect([&] { ++changes; });
  rig.pane->left();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(rig.pane->launchError().has_value());
  EXPECT_EQ(rig.pane->caption(ShortcutGrab::usable).tone, Tone::explanation);
  // The error is already gone, so a second call must not signal another change.
  rig.pane->left();
  EXPECT_EQ(changes, 1) << "nothing left to take back";
}

TEST(GeneralPane, TheShortcutAndItsSwitchAreStoredForTheHotKey) {
  GeneralRig rig;
  // An empty store reads as on with the default shortcut. Switching off therefore has to store an
  // explicit false, since a missing value would read as on.
  EXPECT_TRUE(rig.pane->hotKeyOn());
  EXPECT_EQ(rig.pane->shortcut(), PanelShortcut::defaultShortcut());
  EXPECT_EQ(
      rig.pane->shortcutHelp(),
      "Ctrl+Alt+M opens and closes the panel from any app. Then use the arrow keys, Return and Escape.");
  rig.pane->setHotKeyOn(false);
  EXPECT_EQ(rig.store->boolean(Keys::kOpenPanelHotKey), false);

  const PanelShortcut other{40, 0x1800, "K"};
  rig.pane->pick(other);
  EXPECT_EQ(PanelShortcut::load(*rig.store), other);
  rig.pane->pick(PanelShortcut::defaultShortcut());
  EXPECT_EQ(PanelShortcut::load(*rig.store), PanelShortcut::defaultShortcut());

  // Cut-off JSON placed directly in the store. Reading it must fall back to the default rather
  // than fail.
  rig.store->set(Keys::kPanelShortcut, DefaultsData{"{not json"});
  EXPECT_EQ(rig.pane->shortcut(), PanelShortcut::defaultShortcut()) << "unreadable data reads as the default";
}

TEST(GeneralPane, TheThemeIsOneOfItsFourOptions) {
  GeneralRig rig;
  EXPECT_EQ(rig.pane->theme(), "system");
  rig.pane->setTheme("dark");
  EXPECT_EQ(rig.store->string(Keys::kAppTheme), "dark");
  EXPECT_EQ(rig.pane->theme(), "dark") << "the stored choice is the one shown";
  // A name outside the four options, as a damaged or foreign preference might hold. It shows as
  // "system" instead of being passed on.
  rig.store->set(Keys::kAppTheme, "sepia");
  EXPECT_EQ(rig.pane->theme(), "system");
  // An ASSERT, because the next line indexes element 3.
  ASSERT_EQ(GeneralPane::themeOptions().size(), 4u);
  EXPECT_EQ(GeneralPane::themeOptions()[3], (std::pair<std::string, std::string>{"glass", "Glass"}));
}

TEST(GeneralPane, ChoosingWhatIsAlreadyChosenStoresAndRedrawsNothing) {
  GeneralRig rig;
  rig.pane->setTheme("glass");
  rig.pane->setHotKeyOn(false);
  rig.pane->setUsageCounting(true);
  int changes = 0;
  // Connected after the first round of setters, so that only the repeated choices are counted.
  // Each of those must return before it stores or signals.
  rig.pane->changed().connect([&] { ++changes; });
  const std::size_t told = rig.usage.windowChanges.size();
  rig.pane->setTheme("glass");
  rig.pane->setHotKeyOn(false);
  rig.pane->setUsageCounting(true);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(rig.usage.windowChanges.size(), told) << "the usage store is not read again";
  EXPECT_EQ(rig.pane->theme(), "glass");
  EXPECT_FALSE(rig.pane->hotKeyOn());
}

TEST(GeneralPane, WithoutALoginItemServiceTheToggleStaysOff) {
  test::FakeLoop loop;
  // Every service except the loop and the store is absent, and the widgets check is an empty
  // std::function, which throws when called. The caption must come out without calling it.
  GeneralPane pane({loop, std::make_shared<MemoryDefaults>(), nullptr, nullptr, nullptr, {}});
  int changes = 0;
  pane.changed().connect([&] { ++changes; });
  pane.setLaunchAtLogin(true);
  EXPECT_FALSE(pane.launchAtLogin());
  EXPECT_FALSE(pane.launchError().has_value());
  // With no login service the request is ignored: no state changes, no error appears and nothing
  // is redrawn.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(pane.caption(ShortcutGrab::usable).tone, Tone::explanation) << "no widgets check: no warning";
}

TEST(GeneralPane, TheWidgetsFolderIsUsableWhenItCanBeWrittenOrCreated) {
  test::TempHome home;
  EXPECT_TRUE(widgetsFolderUsable(home.paths())) << "missing, but its folders can be made";
  std::filesystem::create_directories(home.path() / ".local/share/torvik/widgets");
  EXPECT_TRUE(widgetsFolderUsable(home.paths()));
  // Removes the empty folder so that a plain file can take the same path on the next line.
  std::filesystem::remove(home.path() / ".local/share/torvik/widgets");
  home.write(".local/share/torvik/widgets", "a file in the way");
  EXPECT_FALSE(widgetsFolderUsable(home.paths()));
  // The folder now holds that file, so it takes remove_all. Next, a file stands in place of the
  // parent, which means the widgets folder can't be created below it.
  std::filesystem::remove_all(home.path() / ".local/share/torvik");
  home.write(".local/share/torvik", "a file higher up");
  EXPECT_FALSE(widgetsFolderUsable(home.paths()));
  // A relative path resolves against each process's current folder, so two processes could end up
  // with different places.
  EXPECT_FALSE(widgetsFolderUsable(Paths("relative/home"))) << "no folder both sides agree on";
}

} // namespace
} // namespace torvik::general_pane_test

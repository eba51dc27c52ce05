// The shortcut recorder: when it records, what it reports, and that the global hot key is let
// go exactly while it records.
#include "settings/ShortcutRecorder.h"

#include "settings/ShortcutKeys.h"

#include <gtest/gtest.h>
#include <memory>

namespace torvik::shortcut_recorder_test {
namespace {

namespace Q = ShortcutKeys::QtCodes;

// Holds a recorder together with everything it reports. The hooks capture this, so a rig must stay
// where it was made and not be copied or moved. The recorder is declared last and so destroyed
// first: its destructor may still call a hook, which needs the vectors alive. In hotKeyRecording,
// true means that the hot key is let go and false that it is given back.
struct RecorderRig {
  std::vector<bool> hotKeyRecording;
  std::vector<PanelShortcut> picked;
  int beeps = 0;
  std::unique_ptr<ShortcutRecorder> recorder = std::make_unique<ShortcutRecorder>(ShortcutRecorder::Hooks{
      [this](bool on) { hotKeyRecording.push_back(on); },
      [this](const PanelShortcut& shortcut) { picked.push_back(shortcut); }, [this] { ++beeps; }});
};

// The return value tells whether the recorder took the key. While idle it must return false, so
// that ordinary typing goes on to the rest of the window.
TEST(ShortcutRecorder, AClickStartsRecordingAndLetsTheHotKeyGo) {
  RecorderRig rig;
  EXPECT_FALSE(rig.recorder->keyPressed('K', Q::kControlModifier)) << "idle: keys are not the recorder's";
  rig.recorder->buttonClicked();
  EXPECT_TRUE(rig.recorder->isRecording());
  EXPECT_EQ(rig.hotKeyRecording, std::vector<bool>{true});
}

// Follows one recording through each kind of press: a modifier alone is taken without a beep, K
// alone and Shift+K are taken with one beep each, and only Ctrl+Alt+K ends it. Refused keys also
// return true, so they do not act elsewhere in the window.
TEST(ShortcutRecorder, AUsableCombinationIsReportedAndEndsRecording) {
  RecorderRig rig;
  rig.recorder->start();
  EXPECT_TRUE(rig.recorder->keyPressed(Q::kKeyControl, Q::kControlModifier));
  EXPECT_TRUE(rig.recorder->isRecording()) << "a modifier alone only starts a combination";
  EXPECT_EQ(rig.beeps, 0);
  EXPECT_TRUE(rig.recorder->keyPressed('K', 0));
  EXPECT_TRUE(rig.recorder->keyPressed('K', Q::kShiftModifier));
  EXPECT_EQ(rig.beeps, 2) << "no Ctrl, Alt or Super: beep and go on";
  EXPECT_TRUE(rig.recorder->isRecording());
  EXPECT_TRUE(rig.recorder->keyPressed('K', Q::kControlModifier | Q::kAltModifier));
  EXPECT_EQ(rig.picked, (std::vector<PanelShortcut>{{40, 0x1800, "K"}}));
  EXPECT_FALSE(rig.recorder->isRecording());
  // Exactly one true and one false: the hot key is given back once, after the shortcut is picked.
  EXPECT_EQ(rig.hotKeyRecording, (std::vector<bool>{true, false}));
}

TEST(ShortcutRecorder, TheCurrentShortcutCanBeRecordedAgain) {
  RecorderRig rig;
  rig.recorder->start();
  rig.recorder->keyPressed('M', Q::kControlModifier | Q::kAltModifier);
  // The recorder does not compare with the shortcut in use. Choosing the default again is reported
  // like any other choice.
  EXPECT_EQ(rig.picked, std::vector<PanelShortcut>{PanelShortcut::defaultShortcut()});
}

TEST(ShortcutRecorder, EscapeAClickElsewhereOrTheWindowGoingAwayEndWithoutAChange) {
  struct Case {
    const char* name;
    std::function<void(ShortcutRecorder&)> end;
  };
  // The ways to end differ only in the call made. Each runs on a fresh rig, so one case cannot
  // leave a state for the next.
  const Case cases[] = {
      {"escape", [](ShortcutRecorder& r) { EXPECT_TRUE(r.keyPressed(Q::kKeyEscape, 0)); }},
      {"a press elsewhere", [](ShortcutRecorder& r) { r.pointerPressed(false); }},
      {"the window hid or lost activation", [](ShortcutRecorder& r) { r.windowLeft(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecorderRig rig;
    rig.recorder->start();
    c.end(*rig.recorder);
    EXPECT_FALSE(rig.recorder->isRecording());
    EXPECT_TRUE(rig.picked.empty());
    EXPECT_EQ(rig.hotKeyRecording, (std::vector<bool>{true, false}));
  }
}

// A mouse click reaches the recorder twice, as a press and then as a click on release. The press
// ends recording, so the click that follows must be swallowed or it would start recording again.
// Only that one click is swallowed: the next press and click start anew.
TEST(ShortcutRecorder, APressOnItsOwnButtonStopsWithoutStartingAgainAtTheRelease) {
  RecorderRig rig;
  rig.recorder->buttonClicked();
  rig.recorder->pointerPressed(true);
  EXPECT_FALSE(rig.recorder->isRecording());
  rig.recorder->buttonClicked();
  EXPECT_FALSE(rig.recorder->isRecording()) << "the click of the press that ended recording";
  rig.recorder->pointerPressed(true);
  rig.recorder->buttonClicked();
  EXPECT_TRUE(rig.recorder->isRecording()) << "the next click starts it";
  EXPECT_EQ(rig.hotKeyRecording, (std::vector<bool>{true, false, true}));
}

// With no press before it, the click itself has to end recording. Swallowing every click made
// while recording would leave such a user unable to stop.
TEST(ShortcutRecorder, AScreenReadersPressOnTheButtonStartsAndEndsRecording) {
  // Assistive technology presses the button without a pointer press before it.
  RecorderRig rig;
  rig.recorder->buttonClicked();
  rig.recorder->start(); // already recording: the hot key is let go once
  EXPECT_TRUE(rig.recorder->isRecording());
  rig.recorder->buttonClicked();
  EXPECT_FALSE(rig.recorder->isRecording());
  EXPECT_TRUE(rig.picked.empty());
  EXPECT_EQ(rig.hotKeyRecording, (std::vector<bool>{true, false}));
}

TEST(ShortcutRecorder, GoingAwayWhileRecordingGivesTheHotKeyBack) {
  RecorderRig rig;
  rig.recorder->start();
  // Destroys the recorder in the middle of a recording. Without the false sent from its destructor
  // the global hot key would stay off after the window is gone.
  rig.recorder.reset();
  EXPECT_EQ(rig.hotKeyRecording, (std::vector<bool>{true, false}));
}

// The title and the accessible label say the same while recording, so a screen reader gets the
// same prompt. The reset is offered only when idle and only for a shortcut other than the default.
TEST(ShortcutRecorder, WordsOfTheButtonAndItsReset) {
  const PanelShortcut other{40, 0x1800, "K"};
  EXPECT_EQ(ShortcutRecorder::title(other, false), "Ctrl+Alt+K");
  EXPECT_EQ(ShortcutRecorder::title(other, true), "Type a shortcut");
  EXPECT_EQ(ShortcutRecorder::accessibilityLabel(other, false), "Shortcut Ctrl+Alt+K");
  EXPECT_EQ(ShortcutRecorder::accessibilityLabel(other, true), "Type a shortcut");
  EXPECT_EQ(ShortcutRecorder::help(true), "Press keys with Ctrl, Alt or Super. Escape cancels.");
  EXPECT_EQ(ShortcutRecorder::help(false), "Click, then press a new shortcut.");
  EXPECT_EQ(ShortcutRecorder::resetHelp(), "Back to Ctrl+Alt+M");
  EXPECT_TRUE(ShortcutRecorder::showsReset(other, false));
  EXPECT_FALSE(ShortcutRecorder::showsReset(other, true));
  EXPECT_FALSE(ShortcutRecorder::showsReset(PanelShortcut::defaultShortcut(), false));
}

} // namespace
} // namespace torvik::shortcut_recorder_test

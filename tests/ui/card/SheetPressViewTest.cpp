// The switch preview takes no press of the pointer that the user cannot have meant for it: the card's
// switch double-clicked, whose preview shows under the pointer with its confirm button where the
// switch was, writes nothing, planned by the real planner over a real file and written, once a
// later click confirms, by the real writer. Keys and a screen reader confirm at once.
#include "card/CardViewKit.h"
#include "support/AccessibleControls.h"
#include "support/DoubleClickTime.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace torvik::sheet_press_view_test {
namespace {

using test::CardViewKit;
using test::GroupBuilder;

const std::string kCodexFile = ".codex/config.toml";
const std::string kCodexText =
    "[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", \"@example/github-mcp\"]\n";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The card of "github", which Codex declares in a real file, planned and written for real, with
/// the card's window as tall as puts the preview's confirm button where the switch of Codex is.
struct SwitchCard {
  SwitchCard() : file(home.write(kCodexFile, kCodexText)), kit(ColorScheme::Light, home.path().string()) {
    ServerConfig config;
    config.id = "reg:Codex:github";
    config.name = "github";
    config.source = {"Codex", file.string()};
    config.command = "npx";
    config.args = {"-y", "@example/github-mcp"};
    ServerGroup group = GroupBuilder("github", HealthState::healthy).source("Codex", HealthState::healthy);
    group.sources[0].configID = config.id;
    group.sources[0].path = file.string();
    group.sources[0].canSwitch = true;
    kit.f.engine.groupList = {group};
    kit.f.engine.planSwitch = [this, config](const std::string& name, const PanelEngine::IDs&, bool on) {
      return SwitchPlanner::plan(name, {config}, on, (home.path() / ".claude/settings.json").string(), {},
                                 home.paths().parkedDir(), SwitchPlanner::readText);
    };
    kit.f.engine.write = [this](const SwitchPlan& plan) {
      return SwitchWriter::apply(plan, home.paths().backupsDir(), home.paths().parkedDir(), kit.f.now);
    };
    kit.open("github");
    QQuickItem* toggle = kit.item("sourceSwitch");
    switchAt = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint();
    // The bar stands at the foot of the window, its buttons 12 below its top and 23 high.
    const int tall = switchAt.y() + 47 - 12 - 11;
    kit.view().frame()->setSize(QSizeF(340, tall));
    kit.view().window().resize(340, tall);
    QCoreApplication::processEvents();
  }

  QWindow* window() { return &kit.view().window(); }
  /// A press or a release of the left button at `at`, at the window system's time `when`.
  void mouse(QEvent::Type type, QPoint at, int when) {
    const bool press = type == QEvent::MouseButtonPress;
    qt_handleMouseEvent(window(), at, window()->mapToGlobal(at), press ? Qt::LeftButton : Qt::NoButton,
                        Qt::LeftButton, type, Qt::NoModifier, when);
    QCoreApplication::processEvents();
    // Later test events come past a double click's time.
    QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, when + 10000);
  }
  /// Runs the panel's work and Qt's events until the preview shows and is drawn, no longer.
  bool previewShows() {
    QSignalSpy drawn(&kit.view().window(), &QQuickWindow::frameSwapped);
    return test::ViewHarness::waitFor([&] {
      kit.f.settle();
      QCoreApplication::processEvents();
      if (!kit.shows("cardSheet")) {
        drawn.clear();
      }
      return !drawn.isEmpty();
    });
  }
  /// The preview still waits for an answer, and the file is as it was.
  void expectWaitingAndUntouched() {
    EXPECT_TRUE(kit.shows("cardSheet"));
    EXPECT_TRUE(kit.f.state->pendingSwitch());
    EXPECT_EQ(readFile(file), kCodexText);
  }
  bool written() { return readFile(file).find("enabled = false") != std::string::npos; }

  test::TempHome home;
  std::filesystem::path file;
  CardViewKit kit;
  QPoint switchAt;
  /// The window system's time of the case's first press.
  int stamp = QTest::lastMouseTimestamp + 10000;
};

struct PressCase {
  const char* name;
  /// Makes the preview show: by a click on the switch, or otherwise.
  std::function<void(SwitchCard&)> show;
  /// Answers it at once, as the case says.
  std::function<void(SwitchCard&)> answer;
  bool writes;
};

void clickSwitch(SwitchCard& card) {
  card.mouse(QEvent::MouseButtonPress, card.switchAt, card.stamp);
  card.mouse(QEvent::MouseButtonRelease, card.switchAt, card.stamp + 40);
}
void flipSwitchByKeys(SwitchCard& card) {
  card.kit.item("sourceSwitch")->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(card.window(), Qt::Key_Space);
}
/// The second press of a double click at the switch's place, 120 ms after the first.
void secondClick(SwitchCard& card) {
  card.mouse(QEvent::MouseButtonPress, card.switchAt, card.stamp + 120);
  card.mouse(QEvent::MouseButtonRelease, card.switchAt, card.stamp + 160);
}

TEST(SheetPressView, APressThatCameWithThePreviewConfirmsNothingAndALaterClickDoes) {
  const std::vector<PressCase> cases = {
      {"a double click on the switch: its second press lands on Turn Off as the preview shows", clickSwitch,
       secondClick, false},
      {"the second press of a double click handled after the preview has rested", clickSwitch,
       [](SwitchCard& card) {
         ASSERT_TRUE(test::pressesActIn(card.kit.view().window()));
         secondClick(card);
       },
       false},
      {"a click on Turn Off as soon as the keyboard's preview shows", flipSwitchByKeys,
       [](SwitchCard& card) {
         QTest::mouseClick(card.window(), Qt::LeftButton, Qt::NoModifier, card.switchAt);
       },
       false},
      {"a press held since before the preview showed, let go on Turn Off",
       [](SwitchCard& card) {
         card.mouse(QEvent::MouseButtonPress, card.switchAt - QPoint(150, 0), card.stamp);
         flipSwitchByKeys(card);
       },
       [](SwitchCard& card) {
         QTest::mouseMove(card.window(), card.switchAt);
         card.mouse(QEvent::MouseButtonRelease, card.switchAt, card.stamp + 600);
       },
       false},
      {"Return on Turn Off at once", clickSwitch,
       [](SwitchCard& card) {
         card.kit.item("confirmButton")->forceActiveFocus(Qt::TabFocusReason);
         QTest::keyClick(card.window(), Qt::Key_Return);
       },
       true},
      {"a screen reader's press on Turn Off at once", clickSwitch,
       [](SwitchCard& card) { ASSERT_TRUE(test::doAccessibleAction(card.kit.item("confirmButton"))); }, true},
  };
  // Long enough that no pause of a loaded machine between the preview showing and the answer
  // outlasts it.
  const test::DoubleClickTime doubleClick(2000);
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchCard card;
    c.show(card);
    ASSERT_TRUE(card.previewShows());
    QQuickItem* confirm = card.kit.item("confirmButton");
    ASSERT_EQ(CardViewKit::text(confirm, "title"), "Turn Off");
    ASSERT_TRUE(confirm->contains(confirm->mapFromScene(card.switchAt)))
        << "Turn Off is where the switch was: " << confirm->mapToScene(QPointF()).y();
    c.answer(card);
    card.kit.settle();
    if (c.writes) {
      EXPECT_TRUE(card.written());
    } else {
      card.expectWaitingAndUntouched();
      // A deliberate click, once the preview was there to read, writes it.
      card.kit.click(confirm);
      EXPECT_TRUE(card.written());
    }
    // The card's details come back in place, whole: the preview left as it slid in.
    EXPECT_FALSE(card.kit.shows("cardSheet"));
    QQuickItem* details = card.kit.item("cardDetails");
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->x(), 16);
    EXPECT_EQ(details->opacity(), 1);
  }
}

} // namespace
} // namespace torvik::sheet_press_view_test

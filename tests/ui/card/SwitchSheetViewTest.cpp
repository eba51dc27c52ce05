// The switch preview in the detail card: the exact lines of the change for every format of agent
// config (planned from real files by the real planner), the ticks of a tool edit, the confirm
// button's title and state, and a failed write's error, clicked through Qt's test events.
#include "card/CardViewKit.h"
#include "support/AccessibleControls.h"
#include "support/ColourContrast.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "switches/ToolPlanner.h"
#include "ui/base/Theme.h"

#include <QTest>
#include <gtest/gtest.h>

namespace torvik::switch_sheet_view_test {
namespace {

using test::CardViewKit;
using test::GroupBuilder;
using test::plansToolsInTwoFiles;

/// The server "github" declared once by `agent` in `path`, as discovery reads a registered file.
ServerConfig entry(const std::string& agent, const std::string& path) {
  ServerConfig c;
  // The id holds the agent and not the path, as in "reg:Codex:github". The first test copies it
  // into the group's source, so the row on the card and the config given to the planner name the
  // same entry.
  c.id = "reg:" + agent + ":github";
  c.name = "github";
  c.source = {agent, path};
  c.command = "npx";
  c.args = {"-y", "@example/github-mcp"};
  return c;
}

/// The lines drawn in the exact change, each with the colour role it is drawn in the scheme.
std::vector<std::string> diffLines(CardViewKit& kit, ColorScheme scheme = ColorScheme::Dark) {
  std::vector<std::string> lines;
  // The colours come from the scheme passed in, not from the view. A caller that draws the light
  // look must pass it too, or a line's role no longer matches what is on screen.
  const auto theme = Theme::colors(scheme, false);
  // Held in a std::function because the lambda calls itself for each child.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* under) {
    for (QQuickItem* child : under->childItems()) {
      // A hidden item is skipped with all that is under it, so an empty result means that no line
      // is on view, even if the items exist.
      if (!child->isVisible()) {
        continue;
      }
      // An item is taken before its children and siblings in the order of childItems(), so the
      // expected lists must follow that order too.
      if (child->objectName() == QStringLiteral("diffLine")) {
        const QRgb colour = child->property("color").value<QColor>().rgba();
        // The first colour that matches gives the role. A line in none of the three becomes
        // "other", which no case expects, so a wrong colour fails the comparison as a wrong text
        // does.
        const char* role = colour == theme.goodText.rgba()        ? "good"
                           : colour == theme.badText.rgba()       ? "bad"
                           : colour == theme.textSecondary.rgba() ? "plain"
                                                                  : "other";
        lines.push_back(std::string(role) + " " + child->property("text").toString().toStdString());
      }
      walk(child);
    }
  };
  walk(kit.view().frame());
  return lines;
}

// One agent's config as it is before the switch, and what the sheet must show for turning it off.
// The last two members have defaults, so a row may end after its lines; one that sets only `keeps`
// gives `{}` for `changed`, as Codex does.
struct FormatCase {
  const char* name;
  std::string agent;
  std::string file; ///< under the home folder
  std::string text;
  std::vector<std::string> lines; ///< as drawn: colour role, then the line
  std::string changed = {};       ///< the file that changes, when not the declaring one
  /// What the sheet says of turning it on again, where the file keeps something of the switch.
  std::string keeps = {};
};

// Each case writes its config to a new home, plans the switch from that file and opens the sheet
// by a click on the source's switch. The sheet is then compared with the case before and after the
// exact change is opened. Nothing is confirmed, so the plan is shown but not carried out.
TEST(SwitchSheetView, ShowsTheExactChangeOfEveryAgentFormat) {
  // The expected lines depend on what the file already says. Goose has `enabled: true`, so one
  // line goes and one comes; Codex has no such line, so one is only added. Claude Code's settings
  // file is not written by the case, so all seven lines of the new file are additions.
  const std::vector<FormatCase> cases = {
      {"Cursor: the entry leaves the file and is parked",
       "Cursor",
       ".cursor/mcp.json",
       "{\n  \"mcpServers\": {\n    \"github\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", "
       "\"@example/github-mcp\"]\n    }\n  }\n}\n",
       {"bad - \"mcpServers\": { \"github\": {\u2026} }", "good + torvik/parked/cursor.json: \"github\""}},
      {"Cline: a disabled member",
       "Cline",
       ".config/Code/User/globalStorage/saoudrizwan.claude-dev/settings/cline_mcp_settings.json",
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"npx\", \"disabled\": false}\n  }\n}\n",
       {"bad - \"github\": {\"command\": \"npx\", \"disabled\": false}",
        "good + \"github\": {\"command\": \"npx\", \"disabled\": true}"}},
      {"Codex: an enabled line in TOML",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"-y\", \"@example/github-mcp\"]\n",
       {"good + enabled = false"},
       {},
       "Marked off in its config. Turning it on again leaves `enabled = true` in the file."},
      {"Goose: an enabled line in YAML",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  github:\n    cmd: npx\n    enabled: true\n    type: stdio\n",
       {"bad - enabled: true", "good + enabled: false"}},
      {"OpenCode: its enabled member",
       "OpenCode",
       ".config/opencode/opencode.json",
       "{\n  \"mcp\": {\n    \"github\": {\"type\": \"local\", \"command\": [\"npx\"], \"enabled\": true}\n  "
       "}\n}\n",
       {"bad - \"github\": {\"type\": \"local\", \"command\": [\"npx\"], \"enabled\": true}",
        "good + \"github\": {\"type\": \"local\", \"command\": [\"npx\"], \"enabled\": false}"}},
      {"Claude Code: its settings' deny list",
       "Code",
       ".claude.json",
       "{\n  \"mcpServers\": {\n    \"github\": {\"command\": \"npx\"}\n  }\n}\n",
       {"good + {", "good +   \"deniedMcpServers\": [", "good +     {",
        "good +       \"serverName\": \"github\"", "good +     }", "good +   ]", "good + }"},
       ".claude/settings.json",
       "Goes on Claude Code's blocked list. This file is new: turning it on again leaves it in place, "
       "holding "
       "`\"deniedMcpServers\": []`."},
  };
  for (const FormatCase& c : cases) {
    // The sheets whose words say what the file keeps are drawn in both looks.
    for (const ColorScheme scheme :
         c.keeps.empty() ? std::vector<ColorScheme>{ColorScheme::Dark}
                         : std::vector<ColorScheme>(test::kSchemes.begin(), test::kSchemes.end())) {
      SCOPED_TRACE(c.name);
      // Each pass gets its own home, so no file from an earlier case can change a plan. It is
      // declared before the kit and so outlives it.
      test::TempHome home;
      const auto file = home.write(c.file, c.text);
      const ServerConfig config = entry(c.agent, file.string());
      CardViewKit kit(scheme, home.path().string());
      ServerGroup group = GroupBuilder("github", HealthState::healthy).source(c.agent, HealthState::healthy);
      // These fields tie the source on the card to the config and file the planner gets, and let
      // the source be switched.
      group.sources[0].configID = config.id;
      group.sources[0].path = file.string();
      group.sources[0].canSwitch = true;
      kit.f.engine.groupList = {group};
      // The kit's engine answers with the real planner, which reads the files through readText
      // when the switch is clicked. The ids are ignored, since each case has one config. The
      // lambda refers to `home` and `config`, so it must not be called after this pass.
      kit.f.engine.planSwitch = [&](const std::string& name, const PanelEngine::IDs&, bool on) {
        return SwitchPlanner::plan(name, {config}, on, (home.path() / ".claude/settings.json").string(), {},
                                   home.paths().parkedDir(), SwitchPlanner::readText);
      };
      kit.open("github");
      QQuickItem* toggle = kit.find("sourceSwitch");
      // A failed ASSERT leaves the whole test, so the cases after it do not run; a failed EXPECT
      // lets them go on.
      ASSERT_TRUE(toggle);
      kit.click(toggle);
      ASSERT_TRUE(kit.shows("cardSheet"));
      // One change is expected even for Cursor, whose two lines name both its own config and the
      // parked file. If the count is wrong, the number of problems in the plan is printed.
      ASSERT_EQ(kit.f.state->pendingSwitch()->changes.size(), 1u)
          << kit.f.state->pendingSwitch()->problems.size();
      // The title is compared with the plan's own, so this checks that the sheet shows it, not how
      // it is worded.
      EXPECT_EQ(kit.texts("sheetTitle"), std::vector<std::string>{kit.f.state->pendingSwitch()->title()});
      EXPECT_TRUE(diffLines(kit).empty()) << "the exact change shows only on request";
      kit.click(kit.item("exactChange"));
      EXPECT_EQ(CardViewKit::text(kit.item("exactChange"), "title"), "Hide the exact change");
      EXPECT_EQ(diffLines(kit, scheme), c.lines);
      // The path is that of the file written, which need not be the one that declares the server:
      // Claude Code's entry is in ~/.claude.json, but the sheet must show ~/.claude/settings.json.
      EXPECT_EQ(kit.texts("diffPath"),
                std::vector<std::string>{"~/" + (c.changed.empty() ? c.file : c.changed)});
      EXPECT_EQ(CardViewKit::text(kit.item("confirmButton"), "title"), "Turn Off");
      EXPECT_EQ(CardViewKit::text(kit.item("dismissButton"), "title"), "Cancel");
      EXPECT_EQ(kit.texts("backupLine"), std::vector<std::string>{"A backup of each file is saved first."});
      // Only Codex and Claude Code have such a note. The reassurance says "except as noted below",
      // so both texts are checked together.
      if (!c.keeps.empty()) {
        EXPECT_EQ(kit.texts("changeWhat"), std::vector<std::string>{c.keeps});
        EXPECT_EQ(kit.texts("reassurance"),
                  std::vector<std::string>{
                      "Nothing is deleted. Turning it on puts it back, except as noted below."});
      }
      // The exact change is still open here, so the pictures include its lines.
      if (c.agent == "Codex" || c.agent == "Code") {
        kit.fitWindow();
        kit.view().saveShot(c.agent == "Codex" ? QStringLiteral("card-sheet")
                                               : QStringLiteral("card-sheet-new-file"));
      }
    }
  }
}

// Follows the confirm title as ticks are taken away: "Hide" with both agents ticked, "Hide in 1
// agent" after Codex is left out, "Hide in 0 agents" after Code is too.
TEST(SwitchSheetView, TicksLeaveFilesOutOfAToolEditAndTheConfirmTitleFollows) {
  for (const ColorScheme scheme : test::kSchemes) {
    CardViewKit kit(scheme);
    kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                  .source("Code", HealthState::healthy)
                                  .source("Codex", HealthState::healthy)
                                  .tools({"search_code", "create_issue"})};
    // Neither source hides a tool at the start, so the click on the tool's row asks to hide it.
    kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {}}, {"id:Codex:github", {}}};
    plansToolsInTwoFiles(kit.f, "search_code");
    kit.open("github");
    // The click goes to the last child of the row, so an item added after it there would take the
    // click instead.
    kit.click(kit.item("toolRow:search_code")->childItems().last());
    ASSERT_TRUE(kit.shows("cardSheet"));
    EXPECT_EQ(CardViewKit::text(kit.item("confirmButton"), "title"), "Hide");
    // Cursor is not a source of the group above; its row comes from the plan, which lists it as an
    // agent that cannot be edited.
    EXPECT_EQ(kit.texts("skippedLabel"), std::vector<std::string>{"Cursor"});
    EXPECT_EQ(kit.texts("skippedMessage"),
              std::vector<std::string>{
                  "Can't hide single tools from its file. Use its own tool list, or turn github off there."});
    // The skipped agent's tick has no action, so it cannot be ticked into the edit.
    EXPECT_FALSE(kit.item("skippedTick")->property("hasAction").toBool());
    kit.fitWindow();
    kit.view().saveShot(QStringLiteral("card-sheet-tools"));
    // A ticked box reads as ticked in both looks: its mark stands out from its fill as a
    // control's parts must (3:1), and the fill from the sheet.
    {
      QQuickItem* square = kit.item("tickSquare");
      QQuickItem* mark = kit.item("tickMark");
      ASSERT_TRUE(square && mark && mark->isVisible());
      // The stroke belongs to a plain QObject under the mark, not to a visual item, so
      // childItems() would not find it. The first direct child is taken, whatever its name.
      const QObject* stroke = mark->findChild<QObject*>(QString(), Qt::FindDirectChildrenOnly);
      ASSERT_TRUE(stroke);
      const ThemeColors colors = ThemeColors::resolve(scheme, false);
      // A colour may be translucent, so the fill is first laid over the sheet's background, and
      // the mark's stroke then over that result. The contrast is measured between the colours as
      // seen.
      const QColor fill = test::over(square->property("color").value<QColor>(), colors.background);
      EXPECT_GE(test::contrast(test::over(stroke->property("strokeColor").value<QColor>(), fill), fill), 3.0);
      EXPECT_GE(test::contrast(fill, colors.background), 3.0);
    }

    QQuickItem* codexRow = kit.item("changeRow:/home/u/.codex/config.toml");
    QQuickItem* tick = nullptr;
    // The ticks of both rows share one object name, so each is looked for inside its own row,
    // found by the path of its file.
    for (QQuickItem* child : codexRow->childItems().first()->childItems()) {
      if (child->objectName() == QStringLiteral("changeTick")) {
        tick = child;
      }
    }
    ASSERT_TRUE(tick);
    EXPECT_EQ(CardViewKit::text(tick, "help"), "Leave Codex as it is");
    kit.click(tick);
    // The state keeps what is left out, by path, so an empty set means that every file is written.
    EXPECT_EQ(kit.f.state->untickedPaths(), (std::set<std::string>{"/home/u/.codex/config.toml"}));
    // The help tells what the next click would do, so it turns round with the tick.
    EXPECT_EQ(CardViewKit::text(tick, "help"), "Change Codex too");
    // The dimming is on the row's first child, which also holds the tick, and not on the row
    // itself.
    EXPECT_DOUBLE_EQ(codexRow->childItems().first()->opacity(), 0.45);
    EXPECT_EQ(CardViewKit::text(kit.item("confirmButton"), "title"), "Hide in 1 agent");

    QQuickItem* codeRow = kit.item("changeRow:/home/u/.claude/settings.json");
    // Nothing asserts that this tick was found, but without the click the title below would still
    // read "Hide in 1 agent" and fail.
    for (QQuickItem* child : codeRow->childItems().first()->childItems()) {
      if (child->objectName() == QStringLiteral("changeTick")) {
        kit.click(child);
      }
    }
    EXPECT_EQ(CardViewKit::text(kit.item("confirmButton"), "title"), "Hide in 0 agents");
    EXPECT_FALSE(kit.item("confirmButton")->isEnabled());
    // A screen reader hears it unavailable, and why, which the sheet shows too.
    QAccessibleInterface* confirm = test::accessibleOf(kit.item("confirmButton"));
    // The reads below go through this pointer, so the test must stop here if it is null.
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->state().disabled);
    EXPECT_FALSE(confirm->state().focusable);
    EXPECT_EQ(confirm->text(QAccessible::Description),
              QStringLiteral("Nothing to write: tick at least one agent above."));
    EXPECT_EQ(kit.texts("confirmBlocked"),
              std::vector<std::string>{"Nothing to write: tick at least one agent above."});
    kit.fitWindow();
    kit.view().saveShot(QStringLiteral("card-sheet-no-agent"));
    kit.click(kit.item("confirmButton"));
    EXPECT_TRUE(kit.f.engine.writes.empty()) << "a disabled confirm writes nothing";
  }
}

// Takes one write through its whole life: confirmed, under way, failed, planned again and then
// cancelled.
TEST(SwitchSheetView, AFailedWriteShowsItsErrorOverTheFreshPlanAndNothingDismissesAWriteUnderWay) {
  CardViewKit kit;
  ServerGroup group = GroupBuilder("github", HealthState::healthy)
                          .source("Cursor", HealthState::healthy)
                          .source("Codex", HealthState::healthy);
  group.sources[0].canSwitch = true;
  group.sources[1].canSwitch = true;
  kit.f.engine.groupList = {group};
  kit.open("github");
  kit.click(kit.find("everywhereSwitch"));
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  // The engine records the write and keeps its callback without answering. Until the test calls
  // it, the sheet stays in the state of a write under way, which the next checks look at.
  kit.click(kit.item("confirmButton"));
  // An ASSERT, because the first write is indexed below.
  ASSERT_EQ(kit.f.engine.writes.size(), 1u);
  EXPECT_TRUE(kit.f.state->isApplyingSwitch());
  EXPECT_FALSE(kit.item("confirmButton")->isEnabled());
  kit.click(kit.item("dismissButton"));
  EXPECT_TRUE(kit.f.state->pendingSwitch()) << "Cancel does nothing while the files are written";

  // Answers the write with no result and an error, as a file that changed since it was planned
  // would give. The callback is the second half of the recorded pair.
  kit.f.engine.writes[0].second({{}, SwitchWriter::WriteError::fileChanged("/cfg/github.json")});
  kit.settle();
  EXPECT_FALSE(kit.f.state->isApplyingSwitch());
  EXPECT_EQ(kit.texts("sheetError"),
            std::vector<std::string>{
                "Code's file changed while this was open, so it was not written. Look again and confirm."});
  EXPECT_TRUE(kit.item("confirmButton")->isEnabled()) << "the fresh plan can be confirmed again";
  // The first plan was made by the click on the switch, the second after the failed write.
  EXPECT_EQ(kit.f.engine.planned.size(), 2u) << "planned again from the files as they are now";
  kit.fitWindow();
  kit.view().saveShot(QStringLiteral("card-sheet-failed"));
  // The same button that did nothing during the write now closes the sheet, and the error goes
  // with it.
  kit.click(kit.item("dismissButton"));
  EXPECT_FALSE(kit.f.state->pendingSwitch());
  EXPECT_FALSE(kit.shows("sheetError"));
}

// The sheet's tips: the exact change's row explains itself in torvik's themed box; the confirm
// button, which says what it does and opens under the pointer that chose the switch, has none.
TEST(SwitchSheetView, TheExactChangeRowHasTheThemedTipAndTheConfirmButtonNone) {
  for (const ColorScheme scheme : test::kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    CardViewKit kit(scheme);
    ServerGroup group = GroupBuilder("github", HealthState::healthy)
                            .source("Cursor", HealthState::healthy)
                            .source("Codex", HealthState::healthy);
    group.sources[0].canSwitch = true;
    group.sources[1].canSwitch = true;
    kit.f.engine.groupList = {group};
    kit.open("github");
    kit.click(kit.find("everywhereSwitch"));
    ASSERT_TRUE(kit.shows("cardSheet"));
    QQuickWindow& window = kit.view().window();
    // Moves the pointer to the middle of an item without a click. The point is mapped to the scene
    // because the event is sent to the window, not to the item.
    const auto rest = [&](QQuickItem* on) {
      QTest::mouseMove(&window, on->mapToScene(QPointF(on->width() / 2, on->height() / 2)).toPoint());
    };
    // The confirm button is tried first, before any other tip has been opened, so one seen here
    // could not be left over from the row.
    rest(kit.item("confirmButton"));
    // Passing means the wait runs out, so this takes the full second in each scheme.
    EXPECT_FALSE(
        test::ViewHarness::waitFor([&] { return test::toolTipTextNow(kit.view()) != nullptr; }, 1000))
        << "the confirm button's tip";

    rest(kit.item("exactChange"));
    QQuickItem* tip = test::shownToolTipText(kit.view());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("The lines that change, keys hidden"));
    QQuickItem* box = tip->parentItem();
    // Climbs from the tip's text to the popup that holds it. The class is private to Qt Quick
    // Controls, so it is matched by name and not by a cast.
    while (box != nullptr && !box->inherits("QQuickPopupItem")) {
      box = box->parentItem();
    }
    ASSERT_NE(box, nullptr);
    const ThemeColors theme = Theme::colors(scheme, false);
    // The box's colour is that of the popup's background item, compared with the theme of the
    // scheme being drawn, so a tip in Qt's default style would fail.
    EXPECT_EQ(box->property("background").value<QQuickItem*>()->property("color").value<QColor>().rgba(),
              theme.surface.rgba());
    // Taken while the pointer still rests on the row, so the tip is in the picture.
    kit.view().saveShot(QStringLiteral("card-sheet-tip"));
  }
}

} // namespace
} // namespace torvik::switch_sheet_view_test

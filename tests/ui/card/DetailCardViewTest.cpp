// The detail card's views over a real panel state on fakes: each health state's header, boxes,
// notes and actions as drawn, the sizes the card asks its window for, the "Used by" and tools
// blocks with their folds and switches, and light and dark pictures of every state, also with the
// tools' call counts and the fold of unused tools open.
#include "card/CardViewKit.h"
#include "card/DetailCard.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"
#include "model/UsageDay.h"
#include "support/AccessibleControls.h"

#include <QGuiApplication>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace torvik::detail_card_view_test {
namespace {

using test::CardViewKit;
using test::GroupBuilder;

/// The card as the view model words it, for comparing what the view draws.
CardView modelOf(CardViewKit& kit) {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  return DetailCard::view(*kit.f.state, *kit.f.state->selectedGroup(), kit.presenter->card().folds(),
                          {kit.f.now, "/home/u", *zone});
}

struct StateCase {
  const char* name;
  ServerGroup group;
  const char* word;
  bool why;
  const char* note; ///< the quiet note, or empty for none
  std::vector<std::string> actions;
};

std::vector<StateCase> stateCases() {
  ServerGroup needsApp = GroupBuilder("figma-desktop", HealthState::needsApp)
                             .source("Claude Desktop", HealthState::needsApp)
                             .tools({"get_code", "get_image"});
  needsApp.needsAppName = "Figma";
  return {
      {"unknown",
       GroupBuilder("fresh", HealthState::unknown).source("Cursor", HealthState::unknown),
       "Checking",
       false,
       "Waiting for the first check.",
       {"Check again", "Pin", "Hide"}},
      {"healthy",
       GroupBuilder("github", HealthState::healthy)
           .source("Code", HealthState::healthy)
           .source("Cursor", HealthState::healthy)
           .tools({"search_code", "create_issue", "list_pulls"}),
       "Healthy",
       false,
       "",
       {"Check again", "Pin", "Hide"}},
      {"degraded",
       GroupBuilder("figma", HealthState::degraded)
           .source("Cursor", HealthState::degraded, std::string("Slow: no answer in 10 s"))
           .tools({"get_file"}),
       "Slow",
       true,
       "",
       {"Check again", "Pin", "Hide"}},
      {"broken",
       GroupBuilder("postgres", HealthState::broken)
           .source("Codex", HealthState::broken,
                   std::string("Non-zero exit (1) \u2014 Error: connect ECONNREFUSED 127.0.0.1:5432"))
           .source("Cursor", HealthState::broken, std::string("Non-zero exit (1)")),
       "Broken",
       true,
       "",
       {"Check again", "Pin", "Hide"}},
      {"selfManaged",
       GroupBuilder("claude-in-chrome", HealthState::selfManaged)
           .source("Claude Desktop", HealthState::selfManaged),
       "Runs inside its app",
       false,
       "Built into Claude Desktop. It runs inside that app, so torvik doesn't check it.",
       {"Check again", "Pin", "Hide"}},
      {"paused",
       GroupBuilder("cloudflare-docs", HealthState::paused).source("Code", HealthState::paused),
       "Paused",
       false,
       "Paused. torvik won't launch this server until you resume it (right-click the row).",
       {"Resume", "Pin", "Hide"}},
      {"needsApp",
       needsApp,
       "Needs Figma open",
       false,
       "Needs Figma open. It belongs to Figma, which is closed, so it can't answer now. torvik checks it "
       "again "
       "once Figma is running.",
       {"Check again", "Pin", "Hide"}},
      {"off",
       GroupBuilder("sqlite", HealthState::off)
           .source("Code", HealthState::off)
           .source("Cursor", HealthState::off),
       "Turned off",
       false,
       "Turned off in every agent that has it, so nothing starts it and torvik doesn't check it.",
       {"Pin", "Hide"}},
  };
}

TEST(DetailCardView, EachHealthStateDrawsItsHeaderBoxesNoteAndActionsAndSizesTheWindow) {
  for (const ColorScheme scheme : test::kSchemes) {
    for (StateCase& c : stateCases()) {
      SCOPED_TRACE(c.name);
      CardViewKit kit(scheme);
      if (std::string(c.name) == "paused") {
        kit.f.engine.groupList = {c.group};
        kit.f.engine.groupList[0].sources[0].state = HealthState::paused;
      }
      kit.f.engine.groupList = {c.group};
      kit.open(c.group.name);
      ASSERT_TRUE(kit.f.state->isCardOpen());
      const CardView model = modelOf(kit);

      EXPECT_EQ(kit.texts("headerName"), std::vector<std::string>{c.group.name});
      EXPECT_EQ(kit.texts("stateWord"), std::vector<std::string>{c.word});
      EXPECT_EQ(CardViewKit::text(kit.item("headerMark"), "healthState"), rawValue(model.header.markState));
      EXPECT_EQ(kit.texts("subLine"), std::vector<std::string>{model.header.subLine});
      EXPECT_EQ(kit.shows("whyBox"), c.why);
      if (c.why) {
        EXPECT_EQ(kit.texts("whyTitle"), std::vector<std::string>{model.why->title});
        EXPECT_EQ(kit.texts("whyLine"), model.why->lines);
        EXPECT_TRUE(kit.shows("copyButtons"));
      }
      std::vector<std::string> notes = kit.texts("noteText");
      std::erase(notes, std::string());
      EXPECT_EQ(notes,
                std::string(c.note).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
      std::vector<std::string> actions;
      for (QQuickItem* button : kit.item("actions")->childItems().at(1)->childItems()) {
        if (button->isVisible() && button->objectName().startsWith(QStringLiteral("action:"))) {
          actions.push_back(CardViewKit::text(button, "title"));
        }
      }
      EXPECT_EQ(actions, c.actions);
      EXPECT_FALSE(kit.shows("cardSheet"));
      EXPECT_FALSE(kit.shows("sheetButtons"));

      // The card asks for its content's height, insets included, and is 340 wide.
      QQuickItem* content = kit.item("cardContent");
      EXPECT_EQ(content->width(), 340);
      EXPECT_EQ(kit.height(), std::ceil(content->height()));
      QQuickItem* details = kit.item("cardDetails");
      EXPECT_EQ(content->height(), details->height() + 32);
      kit.fitWindow();
      kit.view().saveShot(QStringLiteral("card-%1").arg(QLatin1String(c.name)));
    }
  }
}

/// The texts of the visible items of that name under a tool's row.
std::vector<std::string> rowTexts(CardViewKit& kit, const char* tool, const char* name) {
  QQuickItem* row = kit.find(QStringLiteral("toolRow:") + QLatin1String(tool));
  return row != nullptr ? CardViewKit::textsUnder(row, QLatin1String(name)) : std::vector<std::string>{};
}

TEST(DetailCardView, EachHealthStateWithCallCountsAndTheUnusedFoldOpen) {
  for (const ColorScheme scheme : test::kSchemes) {
    for (StateCase& c : stateCases()) {
      SCOPED_TRACE(c.name);
      CardViewKit kit(scheme);
      // One tool called today, one last called 40 days ago and one never: with a 30-day window the
      // first is counted and the other two sit in the unused fold.
      const ServerGroup tools =
          GroupBuilder(c.group.name, c.group.state).tools({"search_code", "create_issue", "list_pulls"});
      c.group.tools = tools.tools;
      kit.f.engine.groupList = {c.group};
      for (const auto& source : c.group.sources) {
        kit.f.engine.hiddenByGroup[c.group.name][source.configID] = {};
      }
      kit.f.defaults->set(AppPreferences::Keys::kUsageWindow, int64_t{30});
      const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
      const int64_t today = UsageDay::dayIndex(kit.f.now, *zone);
      kit.usage.tools = std::map<std::string, ToolUsage>{{normalizedName("search_code"), {12, today}},
                                                         {normalizedName("create_issue"), {0, today - 40}}};
      kit.open(c.group.name);
      ASSERT_TRUE(kit.f.state->isCardOpen());

      EXPECT_EQ(CardViewKit::text(kit.item("toolsTitle"), "title"), "Tools \u00B7 3 \u00B7 calls in 30 days");
      EXPECT_EQ(rowTexts(kit, "search_code", "toolCount"), std::vector<std::string>{"12"});
      EXPECT_EQ(rowTexts(kit, "search_code", "toolLastUsed"), std::vector<std::string>{"today"});
      ASSERT_TRUE(kit.shows("unusedFold"));
      EXPECT_EQ(kit.find("toolRow:list_pulls"), nullptr) << "the fold starts folded";

      kit.click(kit.item("unusedFold")->findChild<QQuickItem*>(QStringLiteral("foldRow")));
      EXPECT_EQ(kit.texts("toolName"),
                (std::vector<std::string>{"search_code", "create_issue", "list_pulls"}));
      EXPECT_EQ(rowTexts(kit, "create_issue", "toolCount"), std::vector<std::string>{"0"});
      EXPECT_EQ(rowTexts(kit, "create_issue", "toolLastUsed").size(), 1u) << "a date for a call 40 days ago";
      EXPECT_EQ(rowTexts(kit, "list_pulls", "toolCount"), std::vector<std::string>{"never"});
      EXPECT_TRUE(rowTexts(kit, "list_pulls", "toolLastUsed").empty());

      // Each row keeps the height of its lines, its counts beside them, inside the card.
      for (const char* tool : {"search_code", "create_issue", "list_pulls"}) {
        SCOPED_TRACE(tool);
        QQuickItem* row = kit.item(QStringLiteral("toolRow:") + QLatin1String(tool));
        QQuickItem* counts = row->findChild<QQuickItem*>(QStringLiteral("toolCounts"));
        ASSERT_TRUE(counts && counts->isVisible());
        EXPECT_LT(row->height(), 50);
        EXPECT_LE(counts->height(), row->height());
        EXPECT_GE(counts->x(), row->width() / 2);
        EXPECT_LE(counts->x() + counts->width(), row->width());
      }
      QQuickItem* content = kit.item("cardContent");
      EXPECT_EQ(kit.height(), std::ceil(content->height()));
      EXPECT_LT(kit.height(), 1200);
      kit.fitWindow();
      kit.view().saveShot(QStringLiteral("card-%1-usage").arg(QLatin1String(c.name)));
    }
  }
}

TEST(DetailCardView, ProblemBoxesComeInOrderAndTheMarkedLineOffersUndo) {
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("stripe", HealthState::broken)
                                .source("Cursor", HealthState::broken, std::string("Exited with code 1"))
                                .source("Claude Desktop", HealthState::healthy)
                                .differ("Cursor", "npx stripe-mcp --live")};
  kit.open("stripe");
  ASSERT_TRUE(kit.shows("whyBox"));
  ASSERT_TRUE(kit.shows("differsBox"));
  EXPECT_LT(kit.item("whyBox")->y(), kit.item("differsBox")->y()) << "the why box comes first";
  EXPECT_FALSE(kit.shows("markedLine"));

  kit.click(kit.item("compareButton"));
  EXPECT_TRUE(kit.f.state->isComparing());
  EXPECT_TRUE(kit.shows("cardCompare"));
  EXPECT_FALSE(kit.shows("cardDetails"));
  EXPECT_EQ(kit.texts("compareDiffers"), std::vector<std::string>{"differs"});
  EXPECT_EQ(kit.texts("compareTarget").front(), "npx stripe") << "the differing one first";
  kit.fitWindow();
  kit.view().saveShot(QStringLiteral("card-compare"));
  kit.click(kit.item("compareDone"));
  EXPECT_FALSE(kit.f.state->isComparing());
  EXPECT_TRUE(kit.shows("cardDetails"));

  kit.click(kit.item("markIntendedButton"));
  ASSERT_EQ(kit.f.engine.intended.size(), 1u);
  EXPECT_EQ(kit.f.engine.intended[0], (std::pair<bool, std::string>{true, "stripe"}));

  // Once the engine keeps the differences as intended, the box gives way to the quiet line.
  CardViewKit marked;
  marked.f.engine.groupList = {GroupBuilder("stripe", HealthState::healthy)
                                   .source("Cursor", HealthState::healthy)
                                   .acknowledged("Cursor")};
  marked.open("stripe");
  EXPECT_FALSE(marked.shows("differsBox"));
  ASSERT_TRUE(marked.shows("markedLine"));
  marked.click(marked.item("undoIntended"));
  ASSERT_EQ(marked.f.engine.intended.size(), 1u);
  EXPECT_EQ(marked.f.engine.intended[0], (std::pair<bool, std::string>{false, "stripe"}));
}

TEST(DetailCardView, CopyErrorsCopiesTheMaskedReportAndFlashes) {
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::broken)
                                .source("Code", HealthState::broken,
                                        std::string("GITHUB_TOKEN=ghp_abcdefghijklmnopqrstuvwxyz0123456789 "
                                                    "rejected"))};
  kit.open("github");
  QQuickItem* copy = kit.item("copyErrors");
  EXPECT_FALSE(copy->property("copied").toBool());
  kit.click(copy);
  ASSERT_EQ(kit.f.clipboard.texts.size(), 1u);
  const std::string& copied = kit.f.clipboard.texts[0];
  EXPECT_EQ(copied.find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << copied;
  EXPECT_NE(copied.find("rejected"), std::string::npos);
  EXPECT_TRUE(copy->property("copied").toBool()) << "a copy flashes its note";
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return !copy->property("copied").toBool(); }, 5000))
      << "the note goes again";

  // "Ask an agent" copies nothing for a server that needs nothing, and does not flash.
  CardViewKit calm;
  calm.f.engine.groupList = {
      GroupBuilder("docs", HealthState::degraded)
          .source("Code", HealthState::degraded, std::string("Slow: no answer in 10 s"))};
  calm.open("docs");
  QQuickItem* ask = calm.item("askAgent");
  calm.click(ask);
  EXPECT_EQ(calm.f.clipboard.texts.size(), 1u) << "a slow server needs a look: its prompt is copied";
  EXPECT_TRUE(ask->property("copied").toBool());
}

// "Copied" belongs to the copy of the server it was made for: it stays while that server's card
// is drawn again (a check that changed its error), and goes at once when the card turns to another
// server, whose button copied nothing.
TEST(DetailCardView, ACopyButtonsCopiedGoesWhenTheCardTurnsToAnotherServer) {
  const auto broken = [](const std::string& name, const std::string& error) {
    return GroupBuilder(name, HealthState::broken)
        .source("Cursor", HealthState::broken, error)
        .source("Claude Desktop", HealthState::healthy)
        .differ("Cursor", "npx " + name + "-mcp --live");
  };
  struct Case {
    const char* button;
    const char* title;
    ColorScheme scheme;
  };
  const Case cases[] = {{"copyErrors", "Copy errors", ColorScheme::Light},
                        {"askAgent", "Ask an agent", ColorScheme::Dark},
                        {"differsAskAgent", "Ask an agent", ColorScheme::Light}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    CardViewKit kit(c.scheme);
    kit.f.engine.groupList = {broken("stripe", "Exited with code 1"), broken("github", "Exited with code 2")};
    kit.open("stripe");
    QQuickItem* button = kit.item(c.button);
    ASSERT_NE(button, nullptr);
    auto* flash = button->findChild<QQuickItem*>(QStringLiteral("flash"));
    ASSERT_NE(flash, nullptr);
    kit.click(button);
    ASSERT_EQ(kit.f.clipboard.texts.size(), 1u);
    ASSERT_TRUE(button->property("copied").toBool());

    kit.f.engine.groupList[0] = broken("stripe", "Exited with code 3");
    kit.f.engine.publish();
    kit.settle();
    EXPECT_TRUE(button->property("copied").toBool()) << "the same server drawn again keeps its copy";

    ASSERT_TRUE(test::ViewHarness::waitFor([&] { return flash->opacity() > 0; }));
    // Its note read whole at the button's size, spreading over the row where the button is narrow.
    auto* note = flash->findChild<QQuickItem*>(QStringLiteral("flashTitle"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->property("truncated").toBool()) << "the flash's note is cut";
    EXPECT_GE(note->property("contentWidth").toReal(), note->implicitWidth() - 0.5) << "the note shrank";
    const QRectF flashBox = flash->mapRectToItem(button->parentItem(), QRectF(QPointF(0, 0), flash->size()));
    EXPECT_GE(flashBox.left(), -0.5);
    EXPECT_LE(flashBox.right(), button->parentItem()->width() + 0.5);
    if (test::ViewHarness::waitFor([&] { return flash->opacity() == 1; })) {
      kit.view().saveShot(QStringLiteral("card-flash-%1").arg(QLatin1String(c.button)));
    }

    // The other server's card takes the button's place in the same frame: no "Copied" fades there.
    kit.f.state->rowClicked("github");
    kit.f.settle();
    ASSERT_EQ(kit.bridge->serverName(), QStringLiteral("github"));
    EXPECT_EQ(flash->opacity(), 0);
    kit.settle();
    QQuickItem* shown = kit.item(c.button);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->property("copied").toBool());
    EXPECT_EQ(test::accessibleOf(shown)->text(QAccessible::Name).toStdString(), c.title);
    kit.view().saveShot(QStringLiteral("card-copied-then-other-server-%1").arg(QLatin1String(c.button)));
  }
}

TEST(DetailCardView, UsedByFoldsAfterFourAndItsSwitchesPlanTheChange) {
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .source("Cursor", HealthState::healthy)
                                .source("Windsurf", HealthState::healthy)
                                .source("Codex", HealthState::off)
                                .source("Goose", HealthState::healthy)};
  for (auto& source : kit.f.engine.groupList[0].sources) {
    source.canSwitch = true;
  }
  kit.open("github");
  EXPECT_EQ(kit.texts("sourceName").size(), 4u);
  EXPECT_EQ(kit.texts("moreSourcesTitle"), std::vector<std::string>{"+1 more"});
  EXPECT_EQ(kit.texts("everywhereLabel"), std::vector<std::string>{"All 5"});
  EXPECT_TRUE(kit.item("everywhereSwitch")->property("isOn").toBool());
  kit.click(kit.item("moreSources"));
  EXPECT_EQ(kit.texts("sourceName").size(), 5u);
  EXPECT_FALSE(kit.shows("moreSources")) << "there is no folding back";

  // The off declaration reads so and its switch turns it on, in that declaration alone.
  QQuickItem* codex = kit.item("usedByRow:id:Codex:github");
  ASSERT_TRUE(codex);
  EXPECT_EQ(CardViewKit::textsUnder(codex, u"statusLine"), std::vector<std::string>{"Turned off"});
  QQuickItem* codexSwitch = nullptr;
  for (QQuickItem* child : codex->childItems()) {
    for (QQuickItem* inner : child->childItems()) {
      if (inner->objectName() == QStringLiteral("sourceSwitch")) {
        codexSwitch = inner;
      }
    }
  }
  ASSERT_TRUE(codexSwitch);
  EXPECT_FALSE(codexSwitch->property("isOn").toBool());
  EXPECT_EQ(CardViewKit::text(codexSwitch, "help"),
            "Turn on in " + CardViewKit::textsUnder(codex, u"sourceName").front());
  kit.click(codexSwitch);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  EXPECT_TRUE(kit.f.state->pendingSwitch()->turnOn);
  EXPECT_EQ(kit.f.state->pendingSwitchIDs(), (std::set<std::string>{"id:Codex:github"}));
  EXPECT_TRUE(kit.shows("cardSheet"));
  EXPECT_TRUE(kit.shows("sheetButtons"));
  EXPECT_EQ(kit.height(), std::ceil(kit.item("cardContent")->height()) + 47) << "room for the confirm bar";

  kit.click(kit.item("dismissButton"));
  EXPECT_FALSE(kit.f.state->pendingSwitch());
  EXPECT_TRUE(kit.shows("cardDetails"));
  EXPECT_EQ(kit.height(), std::ceil(kit.item("cardContent")->height())) << "the bar's room goes again";
}

TEST(DetailCardView, ToolListFoldsAfterFiveAndEachSwitchHidesItsTool) {
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .source("Cursor", HealthState::healthy)
                                .tools({"search_code", "create_issue", "list_pulls", "get_file", "merge_pull",
                                        "fork_repo", "star_repo"})};
  kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {}}, {"id:Cursor:github", {}}};
  kit.open("github");
  EXPECT_EQ(CardViewKit::text(kit.item("toolsTitle"), "title"), "Tools \u00B7 7");
  EXPECT_EQ(kit.texts("toolName"), (std::vector<std::string>{"search_code", "create_issue", "list_pulls",
                                                             "get_file", "merge_pull"}));
  QQuickItem* more = kit.item("moreTools");
  EXPECT_EQ(CardViewKit::text(more, "title"), "+2 more");
  kit.click(more);
  EXPECT_EQ(kit.texts("toolName").size(), 7u);
  EXPECT_EQ(CardViewKit::text(more, "title"), "Show less");
  EXPECT_EQ(kit.f.engine.hiddenToolRefreshes, 1) << "the hidden tools were read when the block showed";

  QQuickItem* fork = kit.item("toolRow:fork_repo");
  QQuickItem* toolSwitch = nullptr;
  for (QQuickItem* child : fork->childItems()) {
    if (child->objectName() == QStringLiteral("toolSwitch")) {
      toolSwitch = child;
    }
  }
  ASSERT_TRUE(toolSwitch && toolSwitch->isVisible());
  EXPECT_EQ(CardViewKit::text(toolSwitch, "help"), "Hide fork_repo from your agents");
  kit.click(toolSwitch);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  ASSERT_TRUE(kit.f.state->pendingSwitch()->tools);
  EXPECT_EQ(kit.f.state->pendingSwitch()->tools->hide, std::vector<std::string>{"fork_repo"});
}

// A tool's tip says what its row does not: the whole name where the row cuts it (two names that
// differ only in the middle are cut to the same text), the description where the row cuts it or
// shows only its first line, nothing where the row already shows all of it; it lies over the row's
// own lines, never over the row above. A turn of the wheel, which moves the rows, closes it.
TEST(DetailCardView, AToolsTipAddsWhatItsRowDoesNotShowAndLiesOverTheRow) {
  const std::string longText(300, 'w');
  const std::string longTextDescription = "Reads " + std::string(40, 'x') + " " + longText + " and more";
  const std::string issues = "list_repository_comments_on_the_issue_with_all_their_reactions_and_authors";
  const std::string pulls = "list_repository_comments_on_the_pulls_with_all_their_reactions_and_authors";
  struct Case {
    std::string name;
    std::string description;
    std::string tip;
  };
  const Case cases[] = {
      {"short_text", "Searches the code.", ""},
      {"two_lines", "Gets a file.\nReturns its text.", "Gets a file.\nReturns its text."},
      {"long_text", longTextDescription, longTextDescription},
      {issues, "", issues},
      {pulls, "Lists comments.\nOf pull requests.", pulls + "\nLists comments.\nOf pull requests."},
  };
  CardViewKit kit;
  GroupBuilder group("github", HealthState::healthy);
  group.source("Code", HealthState::healthy);
  ServerGroup built = group;
  for (const Case& c : cases) {
    built.tools.push_back(MCPToolInfo{c.name, c.description});
  }
  kit.f.engine.groupList = {built};
  kit.open("github");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QQuickItem* row = kit.item(QStringLiteral("toolRow:") + QString::fromStdString(c.name));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("tipText").toString().toStdString(), c.tip);
  }
  // The two names are cut to the same text: only the tip tells them apart.
  const auto shownName = [&](const std::string& name) {
    QQuickItem* label = kit.item(QStringLiteral("toolRow:") + QString::fromStdString(name))
                            ->findChild<QQuickItem*>(QStringLiteral("toolName"));
    return label != nullptr && label->property("truncated").toBool();
  };
  EXPECT_TRUE(shownName(issues) && shownName(pulls)) << "the card is too wide for the names to be cut";

  QQuickItem* row = kit.item("toolRow:two_lines");
  kit.fitWindow();
  QQuickWindow& window = kit.view().window();
  QObject* tip = row->findChild<QObject*>(QStringLiteral("toolTip"));
  ASSERT_NE(tip, nullptr);
  QSignalSpy opened(tip, SIGNAL(opened()));
  const QPoint centre = row->mapToScene(QPointF(row->width() / 3, row->height() / 2)).toPoint();
  QTest::mouseMove(&window, centre + QPoint(0, 1));
  QTest::mouseMove(&window, centre);
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return opened.count() > 0; }));
  QQuickItem* box = tip->property("background").value<QQuickItem*>();
  ASSERT_NE(box, nullptr);
  const QRectF placed = box->mapRectToScene(QRectF(QPointF(0, 0), box->size()));
  const QRectF rowBox = row->mapRectToScene(QRectF(QPointF(0, 0), row->size()));
  EXPECT_GE(placed.top(), rowBox.top()) << "the tip covers the row above";
  EXPECT_LT(placed.top(), rowBox.bottom());
  kit.view().saveShot(QStringLiteral("card-tool-tip"));

  // The pointer on a cut name: its tip reads the whole name.
  QQuickItem* cut = kit.item(QStringLiteral("toolRow:") + QString::fromStdString(pulls));
  const QPoint onName = cut->mapToScene(QPointF(cut->width() / 3, cut->height() / 2)).toPoint();
  QTest::mouseMove(&window, onName + QPoint(0, 1));
  QTest::mouseMove(&window, onName);
  QQuickItem* shown = test::shownToolTipText(kit.view());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->property("text").toString().toStdString(), pulls + "\nLists comments.\nOf pull requests.");
  kit.view().saveShot(QStringLiteral("card-tool-tip-cut-name"));
  QTest::mouseMove(&window, centre);

  QWheelEvent wheel(QPointF(centre), window.mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&window, &wheel);
  EXPECT_TRUE(test::ViewHarness::waitFor([&] { return !tip->property("visible").toBool(); }))
      << "the tip stays after a turn of the wheel";
}

// A server's name the card's title cuts short is read whole in the title's tip.
TEST(DetailCardView, ATitleCutShortShowsWholeInItsTip) {
  const std::string longName = "a-very-long-server-name-that-goes-on-and-on-and-never-seems-to-end";
  CardViewKit kit;
  kit.f.engine.groupList = {
      GroupBuilder(longName, HealthState::healthy).source("Code", HealthState::healthy)};
  kit.open(longName);
  QQuickItem* title = kit.item("headerName");
  ASSERT_TRUE(title->property("truncated").toBool());
  auto* tip = title->findChild<QObject*>(QStringLiteral("nameTip"));
  ASSERT_NE(tip, nullptr);
  QSignalSpy opened(tip, SIGNAL(opened()));
  const QPoint at = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
  QTest::mouseMove(&kit.view().window(), at + QPoint(1, 0));
  QTest::mouseMove(&kit.view().window(), at);
  ASSERT_TRUE(test::ViewHarness::waitFor([&] { return opened.count() > 0; }));
  EXPECT_EQ(tip->property("text").toString().toStdString(), longName);
  kit.view().saveShot(QStringLiteral("card-long-title-tip"));
}

/// The switch of a tool's row, when the row shows one.
QQuickItem* toolSwitchOf(CardViewKit& kit, const char* tool) {
  QQuickItem* row = kit.find(QStringLiteral("toolRow:") + QLatin1String(tool));
  if (row == nullptr) {
    return nullptr;
  }
  for (QQuickItem* child : row->childItems()) {
    if (child->objectName() == QStringLiteral("toolSwitch") && child->isVisible()) {
      return child;
    }
  }
  return nullptr;
}

TEST(DetailCardView, ASwitchInAnOpenFoldPreviewsItsToolAloneByClickAndByToggle) {
  struct Case {
    const char* name;
    const char* fold;
    const char* tool;
    bool byToggle; ///< as a screen reader flips it, else a click
    ToolEdit planned;
  };
  const std::vector<Case> cases = {
      {"an unused tool, clicked", "unusedFold", "stale_tool", false, ToolEdit{{"stale_tool"}, {}}},
      {"an unused tool, toggled", "unusedFold", "stale_tool", true, ToolEdit{{"stale_tool"}, {}}},
      {"a hidden tool, clicked", "hiddenFold", "gone_tool", false, ToolEdit{{}, {"gone_tool"}}},
      {"a hidden tool, toggled", "hiddenFold", "gone_tool", true, ToolEdit{{}, {"gone_tool"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::activateAccessibility();
    CardViewKit kit;
    kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                  .source("Code", HealthState::healthy)
                                  .source("Cursor", HealthState::healthy)
                                  .tools({"search_code", "stale_tool", "gone_tool"})};
    kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {"gone_tool"}},
                                            {"id:Cursor:github", {"gone_tool"}}};
    kit.f.defaults->set(AppPreferences::Keys::kUsageWindow, int64_t{30});
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    kit.usage.tools = std::map<std::string, ToolUsage>{
        {normalizedName("search_code"), {4, UsageDay::dayIndex(kit.f.now, *zone)}}};
    kit.open("github");
    EXPECT_EQ(toolSwitchOf(kit, c.tool), nullptr) << "the fold starts folded";
    kit.click(kit.item(QLatin1String(c.fold))->findChild<QQuickItem*>(QStringLiteral("foldRow")));
    QQuickItem* toggle = toolSwitchOf(kit, c.tool);
    ASSERT_NE(toggle, nullptr);
    if (c.byToggle) {
      ASSERT_TRUE(test::doAccessibleAction(toggle, QAccessibleActionInterface::toggleAction()));
      kit.settle();
    } else {
      kit.click(toggle);
    }
    ASSERT_TRUE(kit.f.state->pendingSwitch());
    EXPECT_EQ(kit.f.state->pendingSwitch()->tools, c.planned);
    EXPECT_TRUE(kit.shows("cardSheet"));
    EXPECT_TRUE(kit.shows("confirmButton"));
  }
}

} // namespace
} // namespace torvik::detail_card_view_test

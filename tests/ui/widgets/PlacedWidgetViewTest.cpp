/*
 * Checks what the placed status, problems and agents widgets draw and what a screen reader reads
 * from them. A test takes a sample entry fixed in time, often changes its snapshot, hands it to a
 * kit's show(), then looks up the drawn items by object name and reads their text, geometry or
 * other properties. Edits to the entry come before the show() that should draw them. Since the
 * moment, the time zone and the sample are fixed, the expected words are exact strings. The screen
 * reader tests switch accessibility on and walk the element tree from the window instead.
 */
#include "WidgetViewKit.h"
#include "support/AccessibleControls.h"
#include "support/ViewHarness.h"
#include "widgets/core/PlaceholderSample.h"

#include <QColor>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::placed_widget_view_test {
namespace {

using namespace torvik::test;

using namespace std::chrono_literals;

// Tests that loop over both looks expect the same content in each; a screenshot's name ends in its
// look, so the two don't overwrite each other.
constexpr std::array<WidgetScheme, 2> kWidgetSchemes = {WidgetScheme::light, WidgetScheme::dark};

// A fixed moment, 20:26:40 in UTC, the kit's time zone. With a sample generated two minutes
// earlier, this gives both the "20:24" and the "2 min ago" expected below.
Date viewsEpoch() {
  return dateFromSecondsSince1970(1'780'000'000);
}

/// The gallery's sample two minutes after it was generated.
TorvikWidgetEntry sampleEntry() {
  return {viewsEpoch(), PlaceholderSample::build(viewsEpoch())};
}

// Maps the item's own rectangle into the view's coordinates, so items with different parents can
// be compared. The item must not be null, which is what item() returns after a failed lookup.
QRectF rectInView(const WidgetViewKit& kit, QQuickItem* item) {
  return item->mapRectToItem(kit.view(), QRectF(0, 0, item->width(), item->height()));
}

// Compares the three colour channels and ignores alpha, so a faded grey still counts, and black
// and white do too.
bool isGrey(const QColor& color) {
  return color.red() == color.green() && color.green() == color.blue();
}

TEST(StatusWidgetViews, RingHeadlineAndInUseLine) {
  for (const WidgetScheme scheme : kWidgetSchemes) {
    WidgetViewKit kit(WidgetKind::status, WidgetFamily::systemSmall, scheme);
    kit.show(sampleEntry());
    EXPECT_EQ(kit.view()->width(), 170);
    EXPECT_EQ(kit.view()->height(), 170);
    // The centre shows the problems, 2; the sample's other 44 servers in use are fine, which makes
    // the 46 of the last line.
    EXPECT_EQ(kit.text(QStringLiteral("ringCenter")), QStringLiteral("2"));
    EXPECT_EQ(kit.items(QStringLiteral("ringArc_broken")).size(), 1);
    EXPECT_EQ(kit.items(QStringLiteral("ringArc_degraded")).size(), 1);
    EXPECT_EQ(kit.items(QStringLiteral("ringArc_fine")).size(), 1);
    EXPECT_EQ(kit.text(QStringLiteral("headline")), QStringLiteral("need you"));
    EXPECT_EQ(kit.text(QStringLiteral("lastLine")), QStringLiteral("46 in use \u00B7 12 tools off"));
    // The last line sits at the bottom of the content, inside the margin.
    const QRectF last = rectInView(kit, kit.item(QStringLiteral("lastLine")));
    // The expected bottom edge is 170 - 16 - 2 = 152, give or take half a pixel.
    EXPECT_NEAR(last.bottom(), 170 - 16 - 2, 0.5);
    kit.saveShot(QStringLiteral("widget-status-small"));
  }
}

TEST(StatusWidgetViews, StaleIsFadedGreyAndSaysSinceWhen) {
  WidgetViewKit kit(WidgetKind::status, WidgetFamily::systemSmall);
  auto entry = sampleEntry();
  kit.show(entry);
  const QVariant backdrop = kit.item(QStringLiteral("widgetBackdrop"))->property("color");
  // show() counts the age to the entry's date, so moving only the date ages the snapshot, here to
  // 3 hours and 2 minutes, while its generated time stays 20:24.
  entry.date += 3h;
  kit.show(entry);
  EXPECT_DOUBLE_EQ(kit.item(QStringLiteral("widgetContent"))->opacity(), 0.7);
  EXPECT_EQ(kit.text(QStringLiteral("lastLine")), QStringLiteral("Not updated since 20:24"));
  EXPECT_TRUE(isGrey(kit.item(QStringLiteral("ringCenter"))->property("color").value<QColor>()));
  EXPECT_EQ(kit.item(QStringLiteral("widgetBackdrop"))->property("color"), backdrop)
      << "the backdrop is the desktop's part: it does not fade";
  kit.saveShot(QStringLiteral("widget-status-small-stale"));

  // The same view gets the fresh date back: opacity and colour must return, so staleness may not
  // stick once shown.
  entry.date = viewsEpoch();
  kit.show(entry);
  EXPECT_DOUBLE_EQ(kit.item(QStringLiteral("widgetContent"))->opacity(), 1.0);
  EXPECT_FALSE(isGrey(kit.item(QStringLiteral("ringCenter"))->property("color").value<QColor>()));
}

TEST(StatusWidgetViews, NoSnapshotIsTheEmptyState) {
  for (const WidgetScheme scheme : kWidgetSchemes) {
    WidgetViewKit kit(WidgetKind::status, WidgetFamily::systemSmall, scheme);
    kit.show({viewsEpoch(), std::nullopt});
    ASSERT_TRUE(kit.item(QStringLiteral("emptyState")));
    // Absence is checked through items(), because item() would itself fail the test when it finds
    // nothing.
    EXPECT_TRUE(kit.items(QStringLiteral("statusRing")).isEmpty());
    kit.saveShot(QStringLiteral("widget-empty-small"));
  }
}

TEST(ProblemsWidgetViews, RowsStackWorstFirstWithTheirMarks) {
  for (const WidgetScheme scheme : kWidgetSchemes) {
    WidgetViewKit kit(WidgetKind::problems, WidgetFamily::systemMedium, scheme);
    kit.show(sampleEntry());
    EXPECT_EQ(kit.view()->width(), 364);
    const auto rows = kit.items(QStringLiteral("problemRow"));
    ASSERT_EQ(rows.size(), 2);
    const QRectF first = rectInView(kit, rows[0]);
    const QRectF second = rectInView(kit, rows[1]);
    EXPECT_EQ(first.height(), 30);
    EXPECT_EQ(second.top(), first.bottom()) << "one under the other";
    const auto names = kit.items(QStringLiteral("problemName"));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0]->property("text").toString(), QStringLiteral("firecrawl"));
    EXPECT_EQ(names[1]->property("text").toString(), QStringLiteral("figma"));
    EXPECT_EQ(kit.text(QStringLiteral("problemAgents")), QStringLiteral("Claude Code, Cursor"));
    EXPECT_EQ(kit.items(QStringLiteral("diamond")).size(), 1);
    EXPECT_EQ(kit.items(QStringLiteral("openRing")).size(), 1);
    EXPECT_EQ(kit.text(QStringLiteral("underRing")), QStringLiteral("of 46 in use"));
    EXPECT_EQ(kit.text(QStringLiteral("footer")), QStringLiteral("checked 2 min ago"));
    kit.saveShot(QStringLiteral("widget-problems-medium"));
  }
}

TEST(ProblemsWidgetViews, NamesAreDrawnAsWrittenAndGiveWayToTheStatus) {
  WidgetViewKit kit(WidgetKind::problems, WidgetFamily::systemMedium);
  auto entry = sampleEntry();
  // A reference into the entry, so the edits are in place when show() draws it, and
  // problems[0].name can serve below as the expected text.
  auto& problems = entry.snapshot->problems;
  // Holds tags and an entity that rich text would interpret, and is long enough to be cut off in
  // its row.
  problems[0].name =
      "<b>bold</b> <img src=\"file:///etc/passwd\"> &amp; a-very-long-server-name-that-goes-on";
  problems[1].agents = std::vector<std::string>{"<i>Cursor</i>"};
  kit.show(entry);
  const auto names = kit.items(QStringLiteral("problemName"));
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0]->property("text").toString().toStdString(), problems[0].name);
  EXPECT_EQ(names[0]->property("textFormat").toInt(), 0) << "Text.PlainText";
  EXPECT_TRUE(names[0]->property("truncated").toBool()) << "the name gives way";
  const auto statuses = kit.items(QStringLiteral("problemStatus"));
  EXPECT_FALSE(statuses[0]->property("truncated").toBool()) << "the status stays whole";
  // Index 1 is the second row, whose agent was given markup above; text() would return the first
  // row's.
  EXPECT_EQ(kit.items(QStringLiteral("problemAgents"))[1]->property("text").toString(),
            QStringLiteral("<i>Cursor</i>"));
  kit.saveShot(QStringLiteral("widget-problems-medium-markup"));
}

TEST(ProblemsWidgetViews, CalmRightColumnAndACountOfTheRest) {
  WidgetViewKit kit(WidgetKind::problems, WidgetFamily::systemMedium);
  auto entry = sampleEntry();
  // The list and the count are separate fields, so both are emptied; the in-use total is left as
  // it was and still reads 46.
  entry.snapshot->problems.clear();
  entry.snapshot->problemCount = 0;
  kit.show(entry);
  EXPECT_TRUE(kit.items(QStringLiteral("problemRow")).isEmpty());
  EXPECT_EQ(kit.text(QStringLiteral("calmTitle")), QStringLiteral("All fine"));
  EXPECT_EQ(kit.text(QStringLiteral("calmLine")), QStringLiteral("46 in use \u00B7 12 tools off"));
  kit.saveShot(QStringLiteral("widget-problems-medium-calm"));

  // Four problems are listed but seven counted. Three rows are drawn, and the footer counts the
  // rest from the total: 7 - 3 = 4, not the one listed problem without a row.
  entry.snapshot->problemCount = 7;
  for (const char* name : {"a", "b", "c", "d"}) {
    entry.snapshot->problems.push_back({name, "slow", false, std::nullopt});
  }
  kit.show(entry);
  EXPECT_EQ(kit.items(QStringLiteral("problemRow")).size(), 3);
  EXPECT_EQ(kit.text(QStringLiteral("footer")), QStringLiteral("+4 more \u00B7 checked 2 min ago"));
}

TEST(AgentsWidgetViews, SmallGridAndMediumRow) {
  for (const WidgetScheme scheme : kWidgetSchemes) {
    WidgetViewKit small(WidgetKind::agents, WidgetFamily::systemSmall, scheme);
    small.show(sampleEntry());
    EXPECT_EQ(small.text(QStringLiteral("headline")), QStringLiteral("2 need you"));
    // Claude Code, Cursor, Goose and Grok: each by its own logo, none by a letter it may share.
    EXPECT_EQ(small.items(QStringLiteral("agentLogo")).size(), 4) << "a two-by-two grid";
    EXPECT_TRUE(small.items(QStringLiteral("agentInitial")).isEmpty());
    small.saveShot(QStringLiteral("widget-agents-small"));

    WidgetViewKit medium(WidgetKind::agents, WidgetFamily::systemMedium, scheme);
    medium.show(sampleEntry());
    const auto columns = medium.items(QStringLiteral("agentColumn"));
    ASSERT_EQ(columns.size(), 5);
    const auto logos = medium.items(QStringLiteral("agentLogo"));
    EXPECT_EQ(logos.size(), 5);
    // An image may still be loading after the first frame, so each logo is polled until its status
    // is 1, Image.Ready.
    for (QQuickItem* logo : logos) {
      EXPECT_TRUE(ViewHarness::waitFor([&] { return logo->property("status").toInt() == 1; }))
          << logo->property("source").toString().toStdString() << " is not ready";
    }
    EXPECT_EQ(rectInView(medium, columns[1]).left(), rectInView(medium, columns[0]).right());
    EXPECT_EQ(medium.items(QStringLiteral("agentCountWords"))[2]->property("text").toString(),
              QStringLiteral("9/12"));
    EXPECT_EQ(medium.text(QStringLiteral("agentCount")), QStringLiteral("7 agents"));
    EXPECT_EQ(medium.text(QStringLiteral("footer")),
              QStringLiteral("2 more agents, all fine \u00B7 checked 2 min ago"));
    medium.saveShot(QStringLiteral("widget-agents-medium"));
  }
}

// A config file of Cursor's found by the scan has its own ring, beside Cursor's, but is not one
// more agent: the header counts six agents, and the footer the two none of whose rings shows.
TEST(AgentsWidgetViews, AnAgentsOtherFileHasItsRingAndCountsWithTheAgent) {
  for (const WidgetScheme scheme : kWidgetSchemes) {
    WidgetViewKit kit(WidgetKind::agents, WidgetFamily::systemMedium, scheme);
    auto entry = sampleEntry();
    auto& agents = entry.snapshot->agents;
    // Copies Cursor's row in behind itself; only the name is changed, so the second ring has the
    // same counts. Cutting back to five leaves Claude Code, Cursor, the file, Goose and Grok: four
    // agents of the six, hence "2 more" and not 6 - 5 = 1.
    agents.insert(agents.begin() + 2, agents[1]);
    agents[2].name = "Cursor \u00B7 work-mcp.json";
    agents.resize(5);
    entry.snapshot->agentCount = 6;
    kit.show(entry);
    EXPECT_EQ(kit.items(QStringLiteral("agentColumn")).size(), 5);
    EXPECT_EQ(kit.text(QStringLiteral("agentCount")), QStringLiteral("6 agents"));
    EXPECT_EQ(kit.text(QStringLiteral("footer")),
              QStringLiteral("2 more agents, all fine \u00B7 checked 2 min ago"));
    kit.saveShot(QStringLiteral("widget-agents-medium-other-file"));
  }
}

TEST(AgentsWidgetViews, FewAgentsKeepTheSpacingOfFiveAndAnUnknownLogoShowsTheInitial) {
  WidgetViewKit kit(WidgetKind::agents, WidgetFamily::systemMedium);
  auto entry = sampleEntry();
  // Keeps Claude Code and Cursor. The agent count is lowered to match, since the footer reports
  // agents beyond the columns.
  entry.snapshot->agents.resize(2);
  entry.snapshot->agents[1].logo = "agent-not-shipped";
  entry.snapshot->agentCount = 2;
  kit.show(entry);
  const auto columns = kit.items(QStringLiteral("agentColumn"));
  ASSERT_EQ(columns.size(), 2);
  // A column keeps a fifth of the width however few there are: (364 - 32 - 4) / 5 = 65.6.
  EXPECT_NEAR(columns[0]->width(), (364 - 2 * 16 - 4) / 5.0, 0.01);
  EXPECT_EQ(kit.items(QStringLiteral("agentLogo")).size(), 1);
  ASSERT_EQ(kit.items(QStringLiteral("agentInitial")).size(), 1);
  // The C is Cursor's: Claude Code still has its logo, the single one counted above.
  EXPECT_EQ(kit.text(QStringLiteral("agentInitial")), QStringLiteral("C"));
  EXPECT_EQ(kit.text(QStringLiteral("footer")), QStringLiteral("checked 2 min ago"));
}

// A screen reader reads each column of the medium size as one element that says it all: the ring
// inside it, with a logo or a letter in its middle, is not read again.
TEST(AgentsWidgetViews, EachMediumColumnIsOneElementForAScreenReader) {
  WidgetViewKit kit(WidgetKind::agents, WidgetFamily::systemMedium);
  auto entry = sampleEntry();
  entry.snapshot->agents[1].logo = "agent-not-shipped"; // its ring shows the initial
  kit.show(entry);
  activateAccessibility();
  const auto columns = kit.items(QStringLiteral("agentColumn"));
  ASSERT_EQ(columns.size(), 5);
  ASSERT_EQ(kit.items(QStringLiteral("agentInitial")).size(), 1);

  // Every element the reader reaches from the window, with the column it lies in, if any.
  std::map<QQuickItem*, QStringList> inside;
  QStringList columnNames;
  walkAccessibles(QAccessible::queryAccessibleInterface(&kit.window()), [&](QAccessibleInterface* element) {
    // Null for elements that are not items, such as the window itself; these match no column.
    auto* item = qobject_cast<QQuickItem*>(element->object());
    for (QQuickItem* column : columns) {
      if (item == column) {
        columnNames << element->text(QAccessible::Name);
      } else if (item != nullptr && column->isAncestorOf(item)) {
        inside[column] << element->text(QAccessible::Name);
      }
    }
  });
  // Without this count an incomplete walk would pass too, because the loop below accepts columns
  // that have nothing recorded.
  ASSERT_EQ(columnNames.size(), 5) << "every column is reached";
  EXPECT_EQ(columnNames[0].toStdString(), "Claude Code, 14 servers, 1 needs attention");
  for (QQuickItem* column : columns) {
    EXPECT_TRUE(inside[column].isEmpty())
        << accessibleOf(column)->text(QAccessible::Name).toStdString() << " holds "
        << inside[column].join(QStringLiteral(" | ")).toStdString();
  }
}

/// Every shown element under the widget's view, as a screen reader reads them in order: "role|name".
QStringList spokenIn(WidgetViewKit& kit) {
  activateAccessibility();
  QStringList spoken;
  walkAccessibles(QAccessible::queryAccessibleInterface(&kit.window()), [&](QAccessibleInterface* element) {
    auto* item = qobject_cast<QQuickItem*>(element->object());
    // isAncestorOf() is false for the item itself, so the view is matched separately; its own
    // element therefore comes first in the list. Elements outside the view and invisible ones are
    // left out.
    if (item != nullptr && (item == kit.view() || kit.view()->isAncestorOf(item)) &&
        !element->state().invisible) {
      spoken << roleAndName(*element);
    }
  });
  return spoken;
}

// What a screen reader reads of each widget, in the order it reads it: the ring's words, then every
// line, a problem's row as one text; nothing hidden without a name on the way.
TEST(WidgetViews, AScreenReaderReadsEveryLineOfEachWidget) {
  const auto spokenAs = [](QAccessible::Role role, const char* name) {
    // Builds the same "role|name" form as spokenIn(), with the role as a number: the static text
    // "need you" becomes "41|need you".
    return QString::number(role) + QLatin1Char('|') + QString::fromUtf8(name);
  };
  const auto text = [&](const char* name) { return spokenAs(QAccessible::StaticText, name); };
  const auto ring = [&](const char* name) { return spokenAs(QAccessible::Graphic, name); };
  struct Case {
    const char* name;
    WidgetKind kind;
    WidgetFamily family;
    // Edits the sample before it is shown; null leaves it as it is.
    std::function<void(TorvikWidgetEntry&)> change;
    QStringList spoken;
  };
  const Case cases[] = {
      {"status",
       WidgetKind::status,
       WidgetFamily::systemSmall,
       nullptr,
       {ring("44 fine, 2 need attention"), text("need you"), text("46 in use \u00B7 12 tools off")}},
      {"problems",
       WidgetKind::problems,
       WidgetFamily::systemMedium,
       nullptr,
       {ring("44 fine, 2 need attention"), text("need you"), text("of 46 in use"),
        text("firecrawl, Claude Code, Cursor, not answering"), text("figma, Cursor, needs sign-in"),
        text("checked 2 min ago")}},
      {"problems, none",
       WidgetKind::problems,
       WidgetFamily::systemMedium,
       [](TorvikWidgetEntry& entry) {
         // The fine count is not touched, so the ring still says 44 fine, now with 0 needing
         // attention.
         entry.snapshot->problems.clear();
         entry.snapshot->problemCount = 0;
       },
       {ring("44 fine, 0 need attention"), text("All fine"), text("in use"), text("All fine"),
        text("46 in use \u00B7 12 tools off"), text("checked 2 min ago")}},
      {"agents, small",
       WidgetKind::agents,
       WidgetFamily::systemSmall,
       nullptr,
       {text("2 need you"), ring("Claude Code, 1 needs attention"), ring("Cursor, 2 need attention"),
        ring("Goose, 0 need attention"), ring("Grok, 0 need attention")}},
      {"empty",
       WidgetKind::status,
       WidgetFamily::systemSmall,
       [](TorvikWidgetEntry& entry) { entry.snapshot.reset(); },
       {text("torvik"), text("Open torvik to start checking.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetViewKit kit(c.kind, c.family);
    auto entry = sampleEntry();
    // Calling an empty std::function throws, so the cases with nullptr skip the call.
    if (c.change) {
      c.change(entry);
    }
    kit.show(entry);
    QStringList spoken = spokenIn(kit);
    ASSERT_FALSE(spoken.isEmpty());
    // Each case starts with the view's own grouping, named Sample whatever the kind; it is taken
    // off so the table lists only what lies inside.
    EXPECT_EQ(spoken.takeFirst(), QString::number(QAccessible::Grouping) + QStringLiteral("|Sample"));
    // Joined into one string, a missing, extra or reordered line fails the comparison, and the
    // message prints both readings whole.
    EXPECT_EQ(spoken.join(QLatin1Char('\n')).toStdString(), c.spoken.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(hiddenWithoutAName(kit.window()).join(QLatin1Char('\n')).toStdString(), "");
  }
}

TEST(AgentsWidgetViews, NoAgentsIsTheEmptyState) {
  WidgetViewKit kit(WidgetKind::agents, WidgetFamily::systemSmall);
  auto entry = sampleEntry();
  // The snapshot itself is present here; an empty agents list alone is enough for the empty state.
  entry.snapshot->agents.clear();
  kit.show(entry);
  EXPECT_TRUE(kit.item(QStringLiteral("emptyState")));
}

} // namespace
} // namespace torvik::placed_widget_view_test

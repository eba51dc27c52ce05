// A config key that writes lines and a server's output full of control characters: the panel's row
// and the card show the name on one line with marks for what it hides, draw and speak no control
// character, and the card copies both without one.
#include "CardViewKit.h"
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"
#include "support/PlantedNames.h"

#include <QAccessible>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::planted_names_view_test {
namespace {

/// The names and descriptions of every shown element of the window, as a screen reader reads them.
QStringList spokenTexts(QQuickWindow& window) {
  // Accessibility is switched on and pending events are run before the tree is queried, so the
  // walk sees elements that have settled.
  activateAccessibility();
  QCoreApplication::processEvents();
  QStringList texts;
  // A std::function rather than auto, because the lambda calls itself by name to go down the tree
  // depth first.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    if (at == nullptr) {
      return;
    }
    // An invisible element adds no text, yet its children are still walked, since each is judged
    // by its own state. A shown element adds two entries, either of which may be empty.
    if (!at->state().invisible) {
      texts.append(at->text(QAccessible::Name));
      texts.append(at->text(QAccessible::Description));
    }
    for (int i = 0; i < at->childCount(); ++i) {
      walk(at->child(i));
    }
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return texts;
}

TEST(PlantedNamesView, TheCardShowsANameOnOneLineAndNoControlCharacterAnywhere) {
  for (const ColorScheme scheme : kSchemes) {
    CardViewKit kit(scheme);
    kit.f.engine.groupList = {GroupBuilder(planted::kLineWriter, HealthState::broken)
                                  .source("Code", HealthState::broken, planted::kActing)};
    // The card is opened by the raw key, as the config holds it; the checks below expect the shown
    // form.
    kit.open(planted::kLineWriter);
    ASSERT_TRUE(kit.f.state->isCardOpen());

    // Comparing whole vectors also demands that exactly one header name is shown.
    EXPECT_EQ(kit.texts("headerName"), std::vector<std::string>{planted::kLineWriterShown});
    EXPECT_EQ(kit.bridge->serverName().toStdString(), planted::kLineWriterShown) << "the window's title";
    for (const std::string& line : kit.texts("whyLine")) {
      EXPECT_EQ(planted::actingCharacters(line), std::vector<std::string>()) << line;
    }
    const QStringList spoken = spokenTexts(kit.view().window());
    // A list's contains matches a whole entry, so some element must speak the name alone, with
    // nothing around it.
    EXPECT_TRUE(spoken.contains(QString::fromStdString(planted::kLineWriterShown)))
        << "the whole name is heard";
    for (const QString& text : spoken) {
      EXPECT_EQ(planted::actingCharacters(text.toStdString()), std::vector<std::string>())
          << text.toStdString();
    }
    kit.fitWindow();
    kit.view().saveShot(QStringLiteral("card-planted-name"));

    // Both copies, as pasted into an agent or a terminal.
    kit.click(kit.item("copyErrors"));
    kit.click(kit.item("askAgent"));
    // The kit is new for each scheme, so its clipboard holds just the two copies made above.
    ASSERT_EQ(kit.f.clipboard.texts.size(), 2u);
    for (const std::string& copied : kit.f.clipboard.texts) {
      EXPECT_EQ(planted::actingCharacters(copied), std::vector<std::string>()) << copied;
      // Copied text has line breaks of its own, as the next check shows, so a line planted by the
      // name needs this separate check.
      EXPECT_EQ(planted::forgedLines(copied), std::vector<std::string>()) << copied;
      // The closing line break proves that the name ends its line, with nothing after it.
      EXPECT_NE(copied.find("MCP server: " + planted::kLineWriterShown + "\n"), std::string::npos) << copied;
    }
  }
}

TEST(PlantedNamesView, ThePanelRowShowsANameOnOneLineAndNoControlCharacterAnywhere) {
  for (const ColorScheme scheme : kSchemes) {
    DemoPanel demo({group(planted::kLineWriter, HealthState::broken, 2, "Code", planted::kActing),
                    group(planted::kTurned, HealthState::healthy, 1)});
    demo.base().tab = "servers";
    demo.publish();
    auto view = panelHarness(demo, scheme);
    // The row is looked up by the shown name, not by the raw key the group was built with.
    QQuickItem* row =
        view->item(QStringLiteral("serverRow:") + QString::fromStdString(planted::kLineWriterShown));
    // Stops the test here, as the next line dereferences the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(textOf(row->findChild<QQuickItem*>(QStringLiteral("name"))).toStdString(),
              planted::kLineWriterShown);
    const QStringList spoken = spokenTexts(view->window());
    // Looks for a part of any spoken text, so a name read together with other words still counts.
    const auto heard = [&spoken](const std::string& part) {
      return std::any_of(spoken.begin(), spoken.end(), [&part](const QString& text) {
        return text.contains(QString::fromStdString(part));
      });
    };
    EXPECT_TRUE(heard(planted::kLineWriterShown)) << spoken.join(QLatin1Char('|')).toStdString();
    // "filesystem" spelled backwards: the letters must be spoken in their stored order.
    EXPECT_TRUE(heard("metsyselif")) << "read as written, not turned around";
    for (const QString& text : spoken) {
      EXPECT_EQ(planted::actingCharacters(text.toStdString()), std::vector<std::string>())
          << text.toStdString();
    }
    view->saveShot(QStringLiteral("servers-planted-name"));
  }
}

} // namespace
} // namespace torvik::test::planted_names_view_test

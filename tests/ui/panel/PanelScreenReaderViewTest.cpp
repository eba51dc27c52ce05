// What a screen reader hears in the panel: each row one element whose name, description and
// states say what the row shows, texts parted by separators; rows scrolled out of the list are not
// shown; a server's icon names its server.
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"

#include <QAccessible>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::panel_screen_reader_view_test {
namespace {

struct Heard {
  QAccessible::Role role;
  QString name;
  QString description;
  QAccessible::State state;
};

Heard heard(QQuickItem* item) {
  QAccessibleInterface* accessible = accessibleOf(item);
  if (accessible == nullptr) {
    ADD_FAILURE() << "not accessible: " << (item ? item->objectName().toStdString() : "none");
    return {};
  }
  return {accessible->role(), accessible->text(QAccessible::Name), accessible->text(QAccessible::Description),
          accessible->state()};
}

/// The item of that name under the view's frame, or inside the named row.
QQuickItem* part(ViewHarness& view, const QString& row, const QString& name = {}) {
  QQuickItem* found = view.item(row);
  return found != nullptr && !name.isEmpty() ? found->findChild<QQuickItem*>(name) : found;
}

TEST(PanelScreenReaderView, EachControlIsHeardAsItShows) {
  activateAccessibility();
  DemoPanel servers;
  servers.base().selectedName = "figma";
  servers.publish();
  auto serverView = panelHarness(servers, ColorScheme::Light);
  DemoPanel agents;
  agents.base().tab = "agents";
  agents.base().expandedAgent = "Goose";
  agents.publish();
  auto agentView = panelHarness(agents, ColorScheme::Light);
  ViewHarness icons(
      QStringLiteral("Row {\n"
                     " ServerIconView { objectName: \"plain\"; theme: frame.theme; iconKind: \"asset\";"
                     "  iconName: \"server-stripe\"; serverName: \"stripe\" }\n"
                     " ServerIconView { objectName: \"badged\"; theme: frame.theme; iconKind: \"fallback\";"
                     "  serverName: \"figma\"; badge: \"broken\"; word: \"Broken\" }\n"
                     "}"),
      QSize(60, 30));

  struct Case {
    const char* control;
    std::function<QQuickItem*()> item;
    QAccessible::Role role;
    const char* name; ///< ending in "*": a name that starts so
    const char* description;
    bool selected;
  };
  const Case cases[] = {
      {"a broken server's row, selected",
       [&] { return part(*serverView, QStringLiteral("serverRow:figma")); }, QAccessible::Button,
       "figma, Broken, No answer in 10 s, No tools: it never answered, Used by *", "", true},
      {"a server's row with its counts",
       [&] { return part(*serverView, QStringLiteral("serverRow:stripe")); }, QAccessible::Button,
       "stripe, *, Set up differently in Cursor and Claude Desktop, 2 tools, Used by *", "", false},
      {"an agent's row, open",
       [&] { return part(*agentView, QStringLiteral("agentRow:Goose"), QStringLiteral("agentHeader")); },
       QAccessible::Button, "Goose", "3 servers, 1 broken", true},
      {"a broken server's row inside its agent, with its mark's word",
       [&] { return part(*agentView, QStringLiteral("agentServerRow:figma")); }, QAccessible::Button,
       "figma, Broken, *", "", false},
      {"a server's icon", [&] { return icons.item(QStringLiteral("plain")); }, QAccessible::Graphic, "stripe",
       "", false},
      {"a server's icon with its badge", [&] { return icons.item(QStringLiteral("badged")); },
       QAccessible::Graphic, "figma, Broken", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    QQuickItem* item = c.item();
    ASSERT_NE(item, nullptr);
    const Heard h = heard(item);
    EXPECT_EQ(h.role, c.role);
    const QString name = QString::fromUtf8(c.name);
    if (name.endsWith(QLatin1Char('*'))) {
      EXPECT_TRUE(
          QRegularExpression(QRegularExpression::wildcardToRegularExpression(name)).match(h.name).hasMatch())
          << h.name.toStdString();
    } else {
      EXPECT_EQ(h.name, name);
    }
    const QString description = QString::fromUtf8(c.description);
    EXPECT_TRUE(description.isEmpty() ||
                QRegularExpression(QRegularExpression::wildcardToRegularExpression(description))
                    .match(h.description)
                    .hasMatch())
        << h.description.toStdString();
    // Texts run on with separators: a line break is read as nothing at all.
    EXPECT_FALSE(h.name.contains(QLatin1Char('\n')) || h.description.contains(QLatin1Char('\n')));
    EXPECT_FALSE(h.state.invisible);
    EXPECT_EQ(h.state.selected, c.selected);
  }
}

/// Every accessible of the window whose item lies inside `container`.
QList<QAccessibleInterface*> accessiblesInside(QQuickWindow& window, QQuickItem* container) {
  QList<QAccessibleInterface*> found;
  const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* accessible) {
    auto* item = qobject_cast<QQuickItem*>(accessible->object());
    if (item != nullptr && item != container && container->isAncestorOf(item)) {
      found.append(accessible);
    }
    for (int i = 0; i < accessible->childCount(); ++i) {
      if (QAccessibleInterface* child = accessible->child(i)) {
        walk(child);
      }
    }
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return found;
}

TEST(PanelScreenReaderView, WhatIsScrolledOutOfTheListIsNotShown) {
  activateAccessibility();
  DemoPanel demo;
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* list = view->item(QStringLiteral("serverList"));
  QQuickItem* figma = view->item(QStringLiteral("serverRow:figma"));
  ASSERT_FALSE(heard(figma).state.invisible);
  // Scrolled to the end: the first rows lie under the overview tiles, out of the list's clip.
  list->setProperty("contentY", list->property("contentHeight").toReal() +
                                    list->property("originY").toReal() - list->height());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return rectIn(figma, list).bottom() < 0; }));
  EXPECT_EQ(findAccessible(view->window().contentItem(), QAccessible::Button, QStringLiteral("figma,*")),
            nullptr);
  const QRect shownArea = accessibleOf(list)->rect();
  int shown = 0;
  for (QAccessibleInterface* accessible : accessiblesInside(view->window(), list)) {
    if (accessible->state().invisible) {
      continue;
    }
    ++shown;
    EXPECT_TRUE(shownArea.intersects(accessible->rect()))
        << accessible->text(QAccessible::Name).toStdString() << " is shown outside the list";
  }
  EXPECT_GT(shown, 3);
}

} // namespace
} // namespace torvik::test::panel_screen_reader_view_test

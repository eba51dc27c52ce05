#pragma once

#include "support/ViewHarness.h"
#include "ui/card/CardBridge.h"
#include "ui/card/CardPresenter.h"
#include "unit/panel/PanelTestKit.h"

#include <QAnyStringView>
#include <QCoreApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

namespace torvik::test {

/// The detail card's root view over a real panel state on the panel tests' fakes: the engine's
/// groups, asks, usage and writes are the test's. Set `f.engine` (and the defaults) first, then
/// `open` a server.
class CardViewKit {
public:
  /// `home` is the home folder the card writes "~" for.
  explicit CardViewKit(ColorScheme scheme = ColorScheme::Light, std::string home = "/home/u")
      : m_scheme(scheme), m_home(std::move(home)) {}

  PanelFixture f;
  /// The usage counts the card shows, once the usage window is set in `f.defaults`.
  FakeUsage usage;

  /// Makes the state, the card and its view, and opens the card of `server` as a click on its
  /// row does.
  void open(const std::string& server) {
    if (!f.state) {
      f.make();
      f.state->setUsage(&usage);
      presenter = std::make_unique<CardPresenter>(CardPresenter::Services{
          f.loop, *f.state, m_home, [this] { return f.now; },
          [] { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")); }});
      bridge = std::make_unique<CardBridge>(QString::fromStdString(m_home), *presenter);
      presenter->attach(*bridge);
      const QString theme = m_scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
      CardBridge* card = bridge.get();
      m_view = std::make_unique<ViewHarness>(
          QStringLiteral("DetailCardHost { objectName: \"cardHost\"; card: cardBridge }"), QSize(340, 600),
          m_scheme, [card, theme](QQmlEngine& engine) {
            engine.rootContext()->setContextProperty(QStringLiteral("cardBridge"), card);
            appearanceOf(engine)->setThemeRaw(theme);
          });
    }
    f.state->rowClicked(server);
    settle();
  }

  /// Runs the loop's posted work (drawings, hidden-tool reads) and Qt's pending events, then waits
  /// for a frame (so that every item is laid out) and for a new mode's slide to end.
  void settle() {
    for (int round = 0; round < 4; ++round) {
      f.settle();
      QCoreApplication::processEvents();
    }
    if (!m_view) {
      return;
    }
    QSignalSpy frame(&m_view->window(), &QQuickWindow::frameSwapped);
    m_view->window().update();
    frame.wait(2000);
    ViewHarness::waitFor(
        [this] {
          for (const char* name : {"cardDetails", "cardCompare", "cardSheet"}) {
            QQuickItem* column = m_view->find(QString::fromLatin1(name));
            if (column != nullptr && column->isVisible() && (column->x() != 16 || column->opacity() != 1)) {
              return false;
            }
          }
          return true;
        },
        2000);
  }

  ViewHarness& view() { return *m_view; }
  QQuickItem* item(QAnyStringView name) { return m_view->item(name.toString()); }
  QQuickItem* find(QAnyStringView name) { return m_view->find(name.toString()); }

  /// The height the card asks its window for.
  double height() const { return presenter->card().contentHeight(); }
  /// Makes the window as tall as the card asks, as its window would be.
  void fitWindow() {
    const int tall = static_cast<int>(height());
    m_view->frame()->setSize(QSizeF(340, tall));
    m_view->window().resize(340, tall);
    QCoreApplication::processEvents();
  }

  /// Clicks the middle of an item with Qt's test events (the window grows to reach it), once what
  /// just showed there takes presses.
  void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_TRUE(target != nullptr);
    ASSERT_TRUE(pressesActIn(m_view->window()));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    if (centre.y() >= m_view->window().height()) {
      const int tall = static_cast<int>(centre.y()) + 40;
      m_view->frame()->setSize(QSizeF(340, tall));
      m_view->window().resize(340, tall);
      QCoreApplication::processEvents();
    }
    QTest::mouseClick(&m_view->window(), button, Qt::NoModifier, centre.toPoint());
    settle();
  }

  /// The texts of the visible items of that object name, in the tree's order.
  std::vector<std::string> texts(QAnyStringView name) { return textsUnder(m_view->frame(), name); }

  static std::vector<std::string> textsUnder(QQuickItem* root, QAnyStringView name) {
    std::vector<std::string> found;
    for (QQuickItem* child : root->childItems()) {
      if (!child->isVisible()) {
        continue;
      }
      if (child->objectName() == name) {
        found.push_back(child->property("text").toString().toStdString());
      }
      for (auto& text : textsUnder(child, name)) {
        found.push_back(std::move(text));
      }
    }
    return found;
  }
  /// A property of an item as text.
  static std::string text(QQuickItem* item, const char* property = "text") {
    return item != nullptr ? item->property(property).toString().toStdString() : std::string();
  }

  /// Whether an item of that name is in the tree and shown.
  bool shows(QAnyStringView name) {
    QQuickItem* found = find(name);
    for (QQuickItem* at = found; at != nullptr; at = at->parentItem()) {
      if (!at->isVisible()) {
        return false;
      }
    }
    return found != nullptr;
  }

  std::unique_ptr<CardPresenter> presenter;
  std::unique_ptr<CardBridge> bridge;

private:
  ColorScheme m_scheme;
  std::string m_home;
  std::unique_ptr<ViewHarness> m_view;
};

/// An agent's waiting ask as the ask center keeps it: Claude Code asks, for the reason "it floods
/// my context", and an ask about a tool names `search_code`.
inline AgentAsk
agentAsk(const std::string& id, const std::string& server, AgentAsk::Action action, Date asked) {
  AgentAsk ask;
  ask.id = id;
  ask.server = server;
  ask.action = action;
  if (AgentAsk::needsTool(action)) {
    ask.tool = "search_code";
  }
  ask.reason = "it floods my context";
  ask.agent = "Claude Code";
  ask.asked = asked;
  return ask;
}

/// A tool plan as the tool planner makes it over two files, Claude Code's and Codex's, with Cursor
/// skipped; each change's "what" reads "Hides <toolWords> from <agent>.".
inline void plansToolsInTwoFiles(PanelFixture& f, std::string toolWords) {
  f.engine.planTools = [toolWords = std::move(toolWords)](const std::string& name, const PanelEngine::IDs&,
                                                          const std::vector<std::string>& hide,
                                                          const std::vector<std::string>& show) {
    SwitchPlan plan;
    plan.server = name;
    plan.tools = ToolEdit{hide, show};
    for (const auto& [agent, path] : std::vector<std::pair<std::string, std::string>>{
             {"Claude Code", "/home/u/.claude/settings.json"}, {"Codex", "/home/u/.codex/config.toml"}}) {
      SwitchChange change;
      change.agents = {agent};
      change.path = path;
      change.what = "Hides " + toolWords + " from " + agent + ".";
      change.when = "Takes effect in new sessions.";
      change.diff = {"+ \"mcp__github__search_code\""};
      plan.changes.push_back(change);
    }
    plan.skipped = {"Cursor"};
    return plan;
  };
}

} // namespace torvik::test

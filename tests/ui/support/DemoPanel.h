#pragma once

#include "model/ServerGroup.h"
#include "model/ServerIcons.h"
#include "ui/panel/PanelBridge.h"
#include "ui/panel/PanelView.h"

#include <QStringList>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvik::test {

/// The demo run's servers grouped as the engine groups them: fourteen servers across seven
/// agents, stripe set up differently, cloudflare-docs paused, puppeteer and sqlite turned off.
std::vector<ServerGroup> demoGroups();

/// A stand-in for the panel state in view tests: it keeps tab, filter, query, selection and the
/// unfolded agent, builds the rows the views draw from its groups, records every action, and
/// publishes the new state to its bridge after each one.
class DemoPanel {
public:
  /// Over the demo groups, or over `groups`; `home` shortens config paths.
  explicit DemoPanel(std::vector<ServerGroup> groups = demoGroups(),
                     QString home = QStringLiteral("/home/ana"));

  PanelBridge& bridge() { return *m_bridge; }
  /// The state as the next publication starts from; change it, then call publish().
  PanelView& base() { return m_base; }
  std::vector<ServerGroup>& groups() { return m_groups; }
  std::set<std::string> pinned;
  std::set<std::string> checking;
  std::set<std::string> asked;
  std::set<std::string> expandedFold;
  std::vector<ClaudeConnector> connectors;
  bool showsTurnedOff = false;
  /// The servers hidden from the panel, as "Hide this server" and "Undo hide" leave them.
  std::set<std::string> hidden;

  /// Builds the rows from the groups and the state, and hands them to the bridge.
  void publish();
  /// The actions the views asked for, as "action:argument".
  const QStringList& log() const { return m_log; }
  /// The texts put on the clipboard.
  const QStringList& copied() const { return m_desktop.copied; }
  /// What the desktop was asked to open ("file:<path>", "url:<address>") or show
  /// ("show:<path>").
  const QStringList& opened() const { return m_desktop.opened; }
  /// The number "Copy All Problems" reports, and the number of problems there are.
  int problemCount = 0;

private:
  int perform(PanelAction action, const std::string& argument);
  /// As the panel's keys do, each logged "key:<Qt key>": up and down move the selection over the
  /// server rows, or over the agents and the open agent's servers; left and right in the Agents
  /// tab fold and unfold the selected agent (the first without one); Return and Enter are taken.
  /// Control-C copies the selected server's report ("report:<name>") unless text is selected.
  bool handleKey(int key, int modifiers, bool textHasSelection);
  /// Up or down over the Agents tab's stops.
  void moveAgentStop(int step);
  PanelView build() const;
  int agentCount() const;

  std::vector<ServerGroup> m_groups;
  PanelView m_base;
  ServerIcons m_icons;
  QStringList m_log;
  /// The clipboard and the opener, recording what they are asked.
  struct Desktop final : Clipboard, DesktopOpener {
    QStringList copied;
    QStringList opened;
    void setText(const std::string& text) override { copied.append(QString::fromStdString(text)); }
    void openURL(const std::string& url) override { opened.append(QString::fromStdString("url:" + url)); }
    void openFile(const std::string& path) override { opened.append(QString::fromStdString("file:" + path)); }
    void revealFile(const std::string& path) override {
      opened.append(QString::fromStdString("show:" + path));
    }
  } m_desktop;
  std::unique_ptr<PanelBridge> m_bridge;
};

/// A group of one declaration by `agent`, in `state`, with `tools` tools and a failure reason.
ServerGroup group(const std::string& name,
                  HealthState state,
                  int tools = 0,
                  const std::string& agent = "Code",
                  std::optional<std::string> reason = std::nullopt);

} // namespace torvik::test

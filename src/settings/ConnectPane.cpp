/*
 * Joins AgentHost's table, the states read by ConnectStatuses and the snippet texts into the rows
 * of the Connect tab, and runs its copy buttons. Rows are computed afresh on each call and not
 * stored, so a listener calls agentRows and targetRows again after changed() fires. The three copy
 * methods end in copy, which sets the clipboard and a single shared mark; at most one button shows
 * it, until its timer runs out. Services are held by reference or pointer and must outlive the
 * pane.
 */
#include "settings/ConnectPane.h"

#include "discovery/AgentRegistry.h"
#include "panel/PanelDesktop.h"
#include "process/CommandSearch.h"
#include "settings/SettingsEngine.h"

#include <algorithm>

namespace torvik {

namespace {

std::string statusWord(AgentHost::Status status) {
  switch (status) {
  case AgentHost::Status::connected:
    return "Connected";
  case AgentHost::Status::turnedOff:
    return "Turned off";
  case AgentHost::Status::notConnected:
    return "Not connected";
  case AgentHost::Status::notInstalled:
    return "Not on this computer";
  }
  return {};
}

} // namespace

// m_statuses is built from m_services, not from the parameter, which has been moved from by then.
// This relies on m_services being declared before m_statuses.
ConnectPane::ConnectPane(Services services)
    : m_services(std::move(services)), m_statuses(m_services.loop, m_services.executor, m_services.lookup) {
  m_statusesConnection = m_statuses.changed().connect([this] { m_changed.emit(); });
  if (m_services.engine != nullptr) {
    m_engineConnection = m_services.engine->changed().connect([this] { m_changed.emit(); });
  }
}

ConnectPane::~ConnectPane() {
  // The timer's callback captures `this`, so a pending one must not outlive the pane. The same
  // goes for the engine's connection below, as the engine is not owned here.
  if (m_markTimer) {
    m_services.loop.cancel(*m_markTimer);
  }
  if (m_services.engine != nullptr) {
    m_services.engine->changed().disconnect(m_engineConnection);
  }
}

void ConnectPane::refresh() {
  m_statuses.refresh();
}

void ConnectPane::appear() {
  m_statuses.forget();
  m_statuses.refresh();
}

std::vector<ConnectPane::AgentRow> ConnectPane::agentRows() const {
  const std::string home = m_services.lookup.paths.home().string();
  std::vector<AgentRow> rows;
  for (const AgentHost& host : AgentHost::all()) {
    AgentRow row;
    row.id = host.id;
    row.name = host.name;
    row.status = m_statuses.status(host.id);
    // Without a status the word, the tooltip and the dimming keep their empty defaults.
    if (row.status) {
      row.statusWord = statusWord(*row.status);
      row.dimmed = *row.status == AgentHost::Status::notInstalled;
      if (*row.status == AgentHost::Status::turnedOff) {
        row.statusHelp = "The torvik entry is there but switched off in this file";
      }
    }
    std::string place;
    if (std::holds_alternative<AgentHost::ClaudeCode>(host.format)) {
      place = "Run in Terminal (adds it for every project)";
    } else {
      // A file outside the home folder (a config home set elsewhere) is named by its full path.
      place = host.fileURL(m_services.lookup.paths).string();
      // The slash is part of the comparison so that a sibling folder does not match: with home
      // "/home/u", the path "/home/u/.cursor/mcp.json" becomes "~/.cursor/mcp.json", while
      // "/home/u2/x" stays whole.
      if (place.rfind(home + "/", 0) == 0) {
        place = "~/" + place.substr(home.size() + 1);
      }
    }
    row.copyHelp = "Copy the line for " + host.name + ". Goes in: " + place + ". Then: " + host.after;
    row.copied = m_copiedID == host.id;
    // Said as the card's copy buttons say it: the button is named for what it did while it shows its
    // mark, so that a screen reader hears the copy.
    row.copyLabel = row.copied ? std::string(kCopied) : "Copy the line for " + host.name;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<ConnectSnippets::Target> ConnectPane::otherTargets() {
  std::vector<ConnectSnippets::Target> others;
  for (const auto& target : ConnectSnippets::targets()) {
    // Hosted targets are recognised by display name, so a name spelled differently in the two
    // tables would show the agent twice.
    const bool hosted = std::any_of(AgentHost::all().begin(), AgentHost::all().end(),
                                    [&](const AgentHost& host) { return host.name == target.name; });
    if (!hosted) {
      others.push_back(target);
    }
  }
  return others;
}

std::vector<ConnectPane::TargetRow> ConnectPane::targetRows() const {
  std::vector<TargetRow> rows;
  for (const auto& target : otherTargets()) {
    const std::string help = ConnectSnippets::copyHelp(target);
    // Target rows use their name as the copy id, while agent rows use the host's id. Both share
    // m_copiedID, so the two sets of values must stay distinct.
    const bool copied = m_copiedID == target.name;
    rows.push_back({target.name, target.badgeLabel, ConnectSnippets::rowWord(target.format),
                    help + ". Goes in: " + target.destination, copied ? std::string(kCopied) : help, copied});
  }
  return rows;
}

bool ConnectPane::helperIsThere() const {
  return CommandSearch::isExecutableFile(m_services.helperPath);
}

bool ConnectPane::runsFromTemporaryCopy() const {
  // An unset function counts as not temporary; calling an empty std::function would throw.
  return m_services.isTemporaryPlace && m_services.isTemporaryPlace(m_services.helperPath);
}

std::string ConnectPane::statusFilePath() const {
  return m_services.lookup.paths.statusFile().string();
}

std::optional<std::string> ConnectPane::statusFileErrorLine() const {
  if (m_services.engine == nullptr) {
    return std::nullopt;
  }
  const auto error = m_services.engine->statusFileError();
  return error ? std::optional(statusFileErrorText(*error)) : std::nullopt;
}

std::string ConnectPane::statusFileErrorText(std::string_view error) {
  std::string text = "Could not save it: " + std::string(error);
  // Avoids a doubled full stop: "Disk full" and "Disk full." both give "Could not save it: Disk
  // full." before the closing sentence.
  if (text.empty() || text.back() != '.') {
    text += '.';
  }
  return text + " Your agents see the last results it saved.";
}

void ConnectPane::copyClaudePrompt() {
  const Paths& paths = m_services.lookup.paths;
  copy(ConnectSnippets::claudeSetupPrompt(m_services.helperPath, AgentRegistry::known(paths),
                                          paths.home().string()),
       std::string(kClaudeID), kClaudeMark);
}

void ConnectPane::copyAgent(const std::string& id) {
  // An unknown id does nothing and leaves the clipboard and the current mark as they are.
  if (const AgentHost* host = AgentHost::withID(id)) {
    copy(host->setup(m_services.helperPath), id, kRowMark);
  }
}

void ConnectPane::copyTarget(const std::string& name) {
  // Searches the same list the rows come from, so a target that has an agent row is not copied
  // through here.
  for (const auto& target : otherTargets()) {
    if (target.name == name) {
      copy(ConnectSnippets::snippet(target.format, m_services.helperPath), name, kRowMark);
      return;
    }
  }
}

void ConnectPane::copy(const std::string& text, const std::string& id, std::chrono::milliseconds mark) {
  m_services.clipboard.setText(text);
  m_copiedID = id;
  if (m_markTimer) {
    // Without this, a row copied at 0 ms would clear at 1600 ms the mark of a row copied at 1000
    // ms, which should last until 2600 ms.
    m_services.loop.cancel(*m_markTimer);
  }
  // The latest copy's own timer decides when the mark goes; an earlier one never clears it.
  m_markTimer = m_services.loop.after(mark, [this] {
    // The timer has fired, so its id is dropped first; a later copy or the destructor then does
    // not cancel a spent timer. Listeners are told last, when the mark is already gone.
    m_markTimer.reset();
    m_copiedID.reset();
    m_changed.emit();
  });
  m_changed.emit();
}

} // namespace torvik

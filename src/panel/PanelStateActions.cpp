/*
 * Carries out what the user does to a single server row, and copies reports, prompts and paths to
 * the clipboard. Hiding, pinning, pausing and checking go to the engine, while this state keeps
 * only the undo offer and the names being checked. The undo offer is shared by four methods:
 * hiding a server starts it, a timer ends it, keyboard focus can prolong it, and undoing takes it
 * back. Callbacks that may run later test a weak owner handle before they touch the state.
 */
#include "masking/SecretMask.h"
#include "model/NormalizedName.h"
#include "model/SecretMaskConfig.h"
#include "panel/ErrorExport.h"
#include "panel/PanelState.h"
#include "panel/PanelStateBatch.h"
#include "panel/ServerReport.h"
#include "status/StatusReport.h"

#include <algorithm>
#include <chrono>

namespace torvik {

namespace {

constexpr auto kUndoWindow = std::chrono::seconds(5);

} // namespace

ServerRowActions PanelState::rowActions(const std::string& name) {
  // Each callback does nothing once the state is gone.
  const auto guarded = [weak = m_owner.weak()](auto action) {
    // Forwards whatever arguments the view passes, so one wrapper serves both the callbacks
    // without arguments and setIntended, which takes a bool.
    return [weak, action](auto&&... args) {
      if (!weak.expired()) {
        action(args...);
      }
    };
  };
  ServerRowActions actions;
  actions.select = guarded([this, name] { rowClicked(name); });
  actions.checkAgain = guarded([this, name] { checkAgain(name); });
  actions.hide = guarded([this, name] { hide(name); });
  actions.togglePause = guarded([this, name] { togglePause(name); });
  // The new check starts only when the engine reports that the files were allowed.
  actions.allowFile = guarded([this, name] {
    if (m_engine.allowScanFiles(name)) {
      checkAgain(name);
    }
  });
  // The pin state is read at the click, not when the actions are built, so a row built earlier
  // still toggles the current state.
  actions.togglePin = guarded(
      [this, name] { m_engine.setPinned(!m_engine.pinnedNames().contains(normalizedName(name)), name); });
  actions.setIntended =
      guarded([this, name](bool intended) { m_engine.setDifferentOnPurpose(intended, name); });
  actions.askAgent = guarded([this, name] { copyAskAgentText(name); });
  return actions;
}

void PanelState::hide(const std::string& name) {
  Batch batch(*this);
  // Read before the engine hides the server, so that undoHide can restore the pin whatever hiding
  // does to it.
  m_undoHideWasPinned = m_engine.pinnedNames().contains(normalizedName(name));
  m_engine.setHidden(true, name);
  // Only the hidden server's own card and selection go; a card open on another server stays.
  if (m_selectedName == name) {
    closeCard();
    setSelectedName(std::nullopt);
  }
  assign(m_undoHideName, std::optional<std::string>(name), PanelField::undoHideName);
  // Only the latest hide can be undone; its window starts now.
  m_undoEnds = m_loop.now() + kUndoWindow;
  scheduleUndoEnd();
}

void PanelState::scheduleUndoEnd() {
  // Without this, a second hide 4 seconds after the first would lose its offer after 1 second,
  // when the first timer fired.
  if (m_undoTimer) {
    m_loop.cancel(*m_undoTimer);
    m_undoTimer.reset();
  }
  if (!m_undoHideName) {
    return;
  }
  // Rounded up so the timer can't fire before the end: 4.2 ms left becomes 5 ms. An end already
  // past gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_undoEnds - m_loop.now());
  m_undoTimer = m_loop.after(std::max(left, std::chrono::milliseconds(0)), [this, weak = m_owner.weak()] {
    if (weak.expired()) {
      return;
    }
    m_undoTimer.reset();
    // Held by the keyboard: it ends a while after the keyboard leaves it.
    if (m_undoHasKeyboard) {
      return;
    }
    Batch inner(*this);
    assign(m_undoHideName, std::optional<std::string>(), PanelField::undoHideName);
  });
}

void PanelState::setUndoHideHasKeyboard(bool has) {
  if (has == m_undoHasKeyboard) {
    return;
  }
  m_undoHasKeyboard = has;
  if (has || !m_undoHideName) {
    return;
  }
  // The later end wins, so leaving never shortens the offer. For a hide at 0 s, leaving at 1 s
  // keeps the end at 5 s, leaving at 4 s moves it to 7 s, and leaving at 20 s gives 23 s.
  m_undoEnds = std::max(m_undoEnds, m_loop.now() + kUndoAfterKeyboard);
  scheduleUndoEnd();
}

void PanelState::undoHide() {
  Batch batch(*this);
  if (!m_undoHideName) {
    return;
  }
  // A copy, because the assign below empties the field while the name is still needed for the
  // engine calls.
  const std::string name = *m_undoHideName;
  if (m_undoTimer) {
    m_loop.cancel(*m_undoTimer);
    m_undoTimer.reset();
  }
  assign(m_undoHideName, std::optional<std::string>(), PanelField::undoHideName);
  m_engine.setHidden(false, name);
  if (m_undoHideWasPinned) {
    m_engine.setPinned(true, name);
  }
}

void PanelState::togglePause(const std::string& name) {
  const auto& groups = m_engine.groups();
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&name](const ServerGroup& one) { return one.name == name; });
  // A name that matches no group counts as not paused, so it is asked to pause.
  m_engine.setPaused(group == groups.end() || group->state != HealthState::paused, name);
}

void PanelState::checkAgain(const std::string& name) {
  Batch batch(*this);
  // One check per server at a time: a second request is dropped while the name is still marked.
  if (m_checkingNames.contains(name)) {
    return;
  }
  auto checking = m_checkingNames;
  checking.insert(name);
  assign(m_checkingNames, checking, PanelField::checkingNames);
  m_engine.refresh(name, [this, weak = m_owner.weak(), name] {
    if (weak.expired()) {
      return;
    }
    Batch inner(*this);
    // Starts from the set as it is now, not as it was at the request, since checks of other
    // servers may have begun or ended meanwhile.
    auto remaining = m_checkingNames;
    remaining.erase(name);
    assign(m_checkingNames, remaining, PanelField::checkingNames);
  });
}

int PanelState::problemCount(Date now) const {
  return static_cast<int>(StatusReport::problems(m_engine.statusSnapshot(now)).size());
}

int PanelState::copyAllProblems(Date now) {
  // One snapshot serves both the count and the report, so the number returned matches what was
  // copied.
  const TorvikStatus snapshot = m_engine.statusSnapshot(now);
  const auto count = static_cast<int>(StatusReport::problems(snapshot).size());
  if (count > 0) {
    const std::string report =
        m_errorReport ? m_errorReport(snapshot, now) : ErrorExport::markdown(snapshot, now, *m_timeZone());
    m_clipboard.setText(SecretMask::scrub(report, m_engine.knownSet().get(), {}));
  }
  return count;
}

std::optional<std::string> PanelState::askAgentText(const std::string& name, Date now) const {
  const auto& groups = m_engine.groups();
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&name](const ServerGroup& one) { return one.name == name; });
  // An unknown server and one that needs no help both give none, which copyAskAgentText turns into
  // false.
  if (group == groups.end() || !group->needsHelp()) {
    return std::nullopt;
  }
  const auto zone = m_timeZone();
  return ServerReport::askAgentPrompt(m_engine.statusEntry(*group),
                                      ServerReport::torvikAgents(m_engine.servers()), now, *zone);
}

bool PanelState::isPinned(const std::string& name) const {
  return m_engine.pinnedNames().contains(normalizedName(name));
}

std::optional<std::map<std::string, ToolUsage>> PanelState::toolUsage(const std::string& server,
                                                                      Date now) const {
  // Without a usage store the answer is none rather than an empty map.
  if (m_usage == nullptr) {
    return std::nullopt;
  }
  return m_usage->toolUsage(server, usageWindow(), now);
}

bool PanelState::copyErrorReport(const std::string& name) {
  const auto& groups = m_engine.groups();
  const auto group = std::find_if(groups.begin(), groups.end(),
                                  [&name](const ServerGroup& one) { return one.name == name; });
  if (group == groups.end()) {
    return false;
  }
  // The group's report fences what servers and configs wrote; masked once more as every copy is.
  m_clipboard.setText(SecretMask::scrub(group->copyText(), m_engine.knownSet().get(), {}));
  return true;
}

void PanelState::copyPath(const std::string& path) {
  m_clipboard.setText(path);
}

void PanelState::revealPath(const std::string& path, DesktopOpener::Shown shown) {
  if (m_opener != nullptr) {
    m_opener->revealFileThen(path, std::move(shown));
  }
}

void PanelState::openPath(const std::string& path) {
  if (m_opener != nullptr) {
    m_opener->openFile(path);
  }
}

bool PanelState::copyAskAgentText(const std::string& name) {
  // With no prompt to copy, the clipboard keeps what it held.
  const auto text = askAgentText(name, m_now());
  if (!text) {
    return false;
  }
  m_clipboard.setText(*text);
  return true;
}

} // namespace torvik

/*
 * Turns key presses into panel actions: the command shortcuts first, then Return, Escape and the
 * arrows, whose effect depends on the tab, the selection and what is open. handleKey returns true
 * when the press is used up and false when it is left alone. In the Agents tab, up and down walk
 * one flat list of stops, made of the agents and the open agent's servers. Each handler opens a
 * Batch, so nested calls publish their changes once.
 */
#include "engine/AgentSections.h"
#include "panel/PanelState.h"
#include "panel/PanelStateBatch.h"
#include "panel/ServerReport.h"
#include "platform/Unicode.h"

namespace torvik {

namespace {

constexpr uint32_t kHeldKeys = KeyModifier::control | KeyModifier::option | KeyModifier::command;

} // namespace

bool PanelState::handleKey(const KeyEvent& event) {
  // Keys of any other window (settings, an alert) are never the panel's.
  if (event.window == KeyEvent::Window::other) {
    return false;
  }
  Batch batch(*this);
  // Equality, not a mask: with option or control held as well, no shortcut matches and the test of
  // the held keys below turns the press away.
  if (event.modifiers == KeyModifier::command && !event.characters.empty()) {
    const std::string character = Unicode::lowercased(event.characters);
    if (character == "f") {
      openSearch();
      return true;
    }
    if (character == "r") {
      if (const auto group = selectedGroup()) {
        // With a server selected only that one is checked. The press is used up even when a
        // running check means nothing new starts.
        checkAgain(group->name);
      } else if (!m_engine.isRefreshing()) {
        m_engine.startRefreshAll({});
      }
      return true;
    }
    if (character == "c") {
      // A text with a selection copies that selection itself.
      if (event.textHasSelection) {
        return false;
      }
      const auto group = selectedGroup();
      if (!group) {
        return false;
      }
      m_clipboard.setText(copyText(*group, m_now()));
      return true;
    }
  }
  // Command with another letter ends here too. Shift is not among the held keys, so shift with
  // Return acts as Return alone.
  if ((event.modifiers & kHeldKeys) != 0) {
    return false;
  }
  switch (event.key) {
  case KeyEvent::Key::returnKey:
  case KeyEvent::Key::keypadEnter:
    if (m_isSearchOpen) {
      setSearchOpen(false);
      setQuery("");
      // Looked at only after the search has ended: the card opens for the server selected then,
      // and without one Return just closes the search.
      if (m_selectedName) {
        openCard();
      }
    } else if (m_tab == PanelTab::agents && !m_selectedName) {
      // With nothing selected, the first Return only selects a stop; the next one on an agent
      // folds or unfolds it.
      if (!m_selectedAgent) {
        moveSelection(1);
      } else {
        // A copy, since toggleAgent may change the selection; the agent is selected again
        // afterwards.
        const std::string agent = *m_selectedAgent;
        toggleAgent(agent);
        setSelectedAgent(agent);
      }
    } else {
      if (!m_selectedName) {
        moveSelection(1);
      }
      openCard();
    }
    return true;
  case KeyEvent::Key::escape:
    return handleEscape();
  case KeyEvent::Key::left:
  case KeyEvent::Key::right:
    // In the Agents tab the arrows fold and unfold; in a text field they move the caret.
    if (m_tab != PanelTab::agents || event.textHasFocus) {
      return false;
    }
    return openAgentFromKeyboard(event.key == KeyEvent::Key::right);
  case KeyEvent::Key::down:
  case KeyEvent::Key::up:
    moveSelection(event.key == KeyEvent::Key::down ? 1 : -1);
    return true;
  case KeyEvent::Key::other:
    return false;
  }
  return false;
}

// One press undoes one layer, from the innermost out. With a card open over a search, the first
// press closes the card, the second ends the search and the third asks to close the panel.
bool PanelState::handleEscape() {
  Batch batch(*this);
  if (m_pendingSwitch) {
    // A press while the plan is written is consumed without effect.
    clearPendingSwitchUnlessApplying();
    return true;
  }
  if (m_isComparing) {
    setComparing(false);
    return true;
  }
  if (m_isCardOpen) {
    closeCard();
    return true;
  }
  if (m_isSearchOpen || !m_query.empty()) {
    setSearchOpen(false);
    setQuery("");
    return true;
  }
  if (requestClose) {
    requestClose();
    return true;
  }
  return false;
}

void PanelState::moveSelection(int step) {
  Batch batch(*this);
  if (m_tab == PanelTab::agents) {
    moveAgentStop(step);
    return;
  }
  if (const auto next = nextSelection(orderedNames(), m_selectedName, step)) {
    setSelectedName(*next);
  }
}

// With agents A and B, and A open on servers x and y, the stops are A, x, y, B: one step down from
// y reaches B.
std::vector<PanelState::AgentStop> PanelState::agentStops(const std::vector<AgentSection>& sections,
                                                          const std::optional<std::string>& open) {
  std::vector<AgentStop> stops;
  for (const auto& section : sections) {
    stops.push_back(AgentStop{AgentStop::Kind::agent, section.agent});
    if (open == section.agent) {
      // In the order the open fold draws them: the rows it adds come after the ones it keeps.
      for (const auto& server :
           AgentSections::ServerFold::shown(section.listed, true, AgentSections::kFoldLimit).rows) {
        stops.push_back(AgentStop{AgentStop::Kind::server, server.name});
      }
    }
  }
  return stops;
}

void PanelState::moveAgentStop(int step) {
  Batch batch(*this);
  const auto sections = agentSections();
  const auto stops = agentStops(sections, openAgent(sections, m_expandedAgent));
  std::optional<AgentStop> current;
  // A selected server wins over a selected agent as the place to step from.
  if (m_selectedName) {
    current = AgentStop{AgentStop::Kind::server, *m_selectedName};
  } else if (m_selectedAgent) {
    current = AgentStop{AgentStop::Kind::agent, *m_selectedAgent};
  }
  const auto next = nextSelection(stops, current, step);
  if (!next) {
    return;
  }
  if (next->kind == AgentStop::Kind::server) {
    setSelectedName(next->name);
  } else {
    // The server selection must go, or the next step would start from that server again and not
    // from this agent.
    closeCard();
    setSelectedName(std::nullopt);
    setSelectedAgent(next->name);
  }
}

// Right opens the selected agent, or the first one when none is selected. Left closes the open
// agent, whichever one is selected. False means there was nothing to do.
bool PanelState::openAgentFromKeyboard(bool open) {
  Batch batch(*this);
  const auto sections = agentSections();
  const auto openNow = openAgent(sections, m_expandedAgent);
  if (open) {
    if (m_selectedName) {
      return false;
    }
    std::optional<std::string> target = m_selectedAgent;
    if (!target) {
      if (sections.empty()) {
        return false;
      }
      target = sections.front().agent;
    }
    if (target == openNow) {
      return false;
    }
    toggleAgent(*target);
    setSelectedAgent(target);
    return true;
  }
  if (!openNow) {
    return false;
  }
  toggleAgent(*openNow);
  // The rows of the fold go away with it, so the selection moves from a server there to its agent.
  setSelectedName(std::nullopt);
  setSelectedAgent(openNow);
  return true;
}

// A failing server gives its group's own text, unless it needs a variable or is signed in by the
// agent; those give the details report, as servers in other states do.
std::string PanelState::copyText(const ServerGroup& group, Date now) const {
  const bool failing = group.state == HealthState::degraded || group.state == HealthState::broken;
  if (failing && !group.needsVariable() && !group.signedInByAgent()) {
    return group.copyText();
  }
  const auto zone = m_timeZone();
  return ServerReport::copyDetailsText(m_engine.statusEntry(group), now, *zone);
}

} // namespace torvik

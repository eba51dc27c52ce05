#include "engine/AgentSections.h"
#include "engine/PanelText.h"
#include "engine/ServerGrouping.h"
#include "panel/PanelState.h"

namespace torvik {

bool PanelState::isChecking() const {
  return m_engine.isRefreshing() || !m_engine.hasCompletedFirstPass();
}

PanelFooter PanelState::footer(Date now) const {
  const auto& visible = visibleGroups();
  // Every group is either visible or hidden.
  const auto hidden = static_cast<int>(m_engine.groups().size() - visible.size());
  PanelFooter footer;
  footer.isChecking = isChecking();
  // When the servers were last checked counts the hidden ones too: a check reaches them all.
  const std::string checkedLine = PanelText::footer(ServerGroup::newestCheck(m_engine.groups()), hidden, now);
  if (!footer.isChecking) {
    footer.text = checkedLine;
  } else if (m_tab == PanelTab::agents) {
    // Progress over every agent, whatever the search or the filter leaves in the list.
    footer.text = AgentSections::compactSummary(allAgentSections(), true);
  } else {
    footer.text = PanelText::compactSummary(visible, true);
  }
  footer.tooltip = PanelText::summary(visible, !m_engine.hasCompletedFirstPass()) + "\n" + checkedLine;
  return footer;
}

void PanelState::checkAllServers() {
  if (isChecking()) {
    return;
  }
  // The account's connectors are asked for again once the check has ended, whether or not they
  // were due: the user asked for everything to be checked now.
  m_engine.startRefreshAll([this, weak = m_owner.weak()] {
    if (weak.expired()) {
      return;
    }
    refreshConnectorsIfDue(true, m_now());
  });
}

} // namespace torvik

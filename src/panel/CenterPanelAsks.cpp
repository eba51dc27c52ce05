/*
 * Forwards the panel's queries and answers to the ask center and re-emits its change signal,
 * keeping no asks of its own.
 */
#include "panel/CenterPanelAsks.h"

#include "exchange/AskCenter.h"

namespace torvik {

CenterPanelAsks::CenterPanelAsks(AskCenter& center) : m_center(center) {
  m_connection = m_center.changed().connect([this] { m_changed.emit(); });
}

CenterPanelAsks::~CenterPanelAsks() {
  // The connected lambda holds this object's address; the center outlives it and would otherwise
  // call into a destroyed object.
  m_center.changed().disconnect(m_connection);
}

std::vector<AgentAsk> CenterPanelAsks::allWaiting() const {
  return m_center.waiting();
}

std::optional<AgentAsk> CenterPanelAsks::ask(const std::string& id) const {
  return m_center.ask(id);
}

std::vector<AgentAsk> CenterPanelAsks::asks(const std::string& server) const {
  return m_center.asks(server);
}

void CenterPanelAsks::answerNo(const std::string& id) {
  m_center.answerNo(id);
}

void CenterPanelAsks::completed(const std::string& id) {
  m_center.completed(id);
}

} // namespace torvik

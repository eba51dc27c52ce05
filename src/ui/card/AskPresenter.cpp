/*
 * Runs a loop between state and window: a state change schedules a publish, which rebuilds the
 * view, hands it to the bridge and may then ask the window to close. Clicks act on the view last
 * published, and the state changes they cause come back the same way.
 */
#include "ui/card/AskPresenter.h"

#include "card/SwitchSheet.h"

#include <utility>

namespace torvik {

AskPresenter::AskPresenter(Services services) : m_services(std::move(services)) {
  m_bridge = std::make_unique<AskBridge>(
      [this](const std::string& id, bool yes) {
        // A copy, so the answer keeps one fixed view even if a publish replaces m_view meanwhile.
        const AskWindowView shown = m_view;
        return AskWindowContent::answer(m_services.state, shown, id, yes);
      },
      [this](SwitchSheet::Command command, const std::string& argument) {
        if (!m_view.sheet) {
          return false;
        }
        const SwitchSheetView shown = *m_view.sheet;
        return SwitchSheet::perform(m_services.state, shown, command, argument);
      });
  m_connection = m_services.state.changed().connect([this](PanelField) { schedulePublish(); });
}

AskPresenter::~AskPresenter() {
  m_services.state.changed().disconnect(m_connection);
}

void AskPresenter::shown() {
  m_shown = true;
  m_content.reset();
  publish();
}

void AskPresenter::hidden() {
  m_shown = false;
}

void AskPresenter::schedulePublish() {
  if (m_shown) {
    m_publishing.schedule();
  }
}

void AskPresenter::publish() {
  // One moment serves both the view and the emptiness check below, so the two cannot disagree
  // about time.
  const Date now = m_services.now();
  m_view = AskWindowContent::view(m_services.state, now, m_services.home);
  m_bridge->setView(m_view);
  if (!m_shown) {
    return;
  }
  const bool holdsOpen = m_services.state.pendingSwitch().has_value() || m_view.refusal.has_value();
  if (m_content.shouldClose(AskWindowContent::waitingIsEmpty(m_services.state, now), holdsOpen) && onClose) {
    onClose();
  }
}

bool AskPresenter::dismissPreview() {
  if (!m_view.sheet) {
    return false;
  }
  const SwitchSheetView shown = *m_view.sheet;
  SwitchSheet::perform(m_services.state, shown, SwitchSheet::Command::dismiss, {});
  return true;
}

} // namespace torvik

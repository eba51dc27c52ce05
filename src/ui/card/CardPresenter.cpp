#include "ui/card/CardPresenter.h"

#include <utility>

namespace torvik {

CardPresenter::CardPresenter(Services services)
    : m_services(std::move(services)), m_zone(m_services.timeZone()) {
  m_connection = m_services.state.changed().connect([this](PanelField) { schedulePublish(); });
}

CardPresenter::~CardPresenter() {
  m_services.state.changed().disconnect(m_connection);
}

void CardPresenter::attach(CardBridge& bridge) {
  m_bridge = &bridge;
  publish();
}

void CardPresenter::schedulePublish() {
  // A closed card draws nothing; the one drawing that clears it is due when it has just closed.
  if (!m_wasOpen && !m_services.state.isCardOpen()) {
    return;
  }
  m_publishing.schedule();
}

void CardPresenter::publish() {
  PanelState& state = m_services.state;
  if (m_bridge == nullptr) {
    return;
  }
  const std::optional<ServerGroup> group = state.isCardOpen() ? state.selectedGroup() : std::nullopt;
  if (!group) {
    if (m_wasOpen) {
      m_card.closed();
      m_bridge->clear();
      m_bridge->dismissQuestions();
    }
    m_wasOpen = false;
    m_group.reset();
    if (state.isCardOpen()) {
      // The server shown is gone from the results, or nothing is selected: the card closes.
      m_services.loop.post([this, weak = m_owner.weak()] {
        if (!weak.expired() && m_services.state.isCardOpen() && !m_services.state.selectedGroup()) {
          m_services.state.closeCard();
        }
      });
    }
    return;
  }
  m_wasOpen = true;
  if (m_card.show(*group)) {
    // The tools block shows for another server, or its tools or declarations changed: what each
    // declaration hides is read again (not from inside a drawing).
    m_services.loop.post([this, weak = m_owner.weak(), name = group->name] {
      if (!weak.expired() && m_services.state.isCardOpen() && m_group && m_group->name == name) {
        m_services.state.loadHiddenTools(name);
      }
    });
  }
  m_view = DetailCard::view(state, *group, m_card.folds(), {m_services.now(), m_services.home, *m_zone});
  m_group = group;
  m_bridge->setView(m_view, *group);
  // The confirm bar comes and goes with a plan: the height follows it even when the content's
  // own height stays.
  const bool sheetShown = state.pendingSwitch().has_value();
  if (sheetShown != m_sheetShown) {
    m_sheetShown = sheetShown;
    applyHeight();
  }
}

bool CardPresenter::perform(DetailCard::Command command, const std::string& argument) {
  if (!m_group) {
    return false;
  }
  // The card may close meanwhile (hide): the group is the one the clicked view was drawn for.
  const ServerGroup group = *m_group;
  const CardView view = m_view;
  return DetailCard::perform(m_services.state, group, view, command, argument);
}

bool CardPresenter::performSheet(SwitchSheet::Command command, const std::string& argument) {
  if (!m_group || !m_view.sheet) {
    return false;
  }
  const SwitchSheetView sheet = *m_view.sheet;
  return SwitchSheet::perform(m_services.state, sheet, command, argument);
}

void CardPresenter::toggleFold(CardFold fold) {
  if (!m_group) {
    return;
  }
  CardFolds folds = m_card.folds();
  switch (fold) {
  case CardFold::allSources:
    folds.allSources = !folds.allSources;
    break;
  case CardFold::allTools:
    folds.allTools = !folds.allTools;
    break;
  case CardFold::unusedTools:
    folds.unusedTools = !folds.unusedTools;
    break;
  case CardFold::hiddenTools:
    folds.hiddenTools = !folds.hiddenTools;
    break;
  }
  m_card.setFolds(folds);
  publish();
}

void CardPresenter::reportHeight(double measured) {
  m_measured = measured;
  m_hasMeasured = true;
  applyHeight();
}

void CardPresenter::applyHeight() {
  if (m_hasMeasured && m_card.reportHeight(m_measured, m_sheetShown) && onHeightChanged) {
    onHeightChanged();
  }
}

void CardPresenter::menuAction(const std::string& action) {
  if (!m_group) {
    return;
  }
  PanelState& state = m_services.state;
  const std::string name = m_group->name;
  if (action == "copyErrors") {
    state.copyErrorReport(name);
    return;
  }
  const ServerRowActions actions = state.rowActions(name);
  if (action == "checkAgain") {
    actions.checkAgain();
  } else if (action == "hide") {
    actions.hide();
  } else if (action == "togglePause") {
    actions.togglePause();
  } else if (action == "allowFile") {
    actions.allowFile();
  } else if (action == "togglePin") {
    actions.togglePin();
  } else if (action == "markIntended" || action == "unmarkIntended") {
    actions.setIntended(action == "markIntended");
  } else if (action == "askAgent") {
    actions.askAgent();
  }
}

void CardPresenter::revealPath(const std::string& path) {
  // The card says so when nothing could show the file.
  m_services.state.revealPath(path, [this, weak = m_owner.weak(), path](bool shown) {
    if (!shown && !weak.expired() && m_bridge != nullptr) {
      m_bridge->paths()->revealFailed(path);
    }
  });
}

void CardPresenter::copyPath(const std::string& path) {
  m_services.state.copyPath(path);
}

void CardPresenter::openPath(const std::string& path) {
  m_services.state.openPath(path);
}

} // namespace torvik

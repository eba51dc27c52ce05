#pragma once

#include "card/CardView.h"
#include "card/DetailCardPresenter.h"
#include "model/ServerGroup.h"
#include "panel/PanelState.h"
#include "platform/Date.h"
#include "platform/Loop.h"
#include "platform/OncePerTurn.h"
#include "platform/RunThenPost.h"
#include "ui/card/CardBridge.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unicode/timezone.h>

namespace torvik {

/// Connects the panel state to the detail card's views: while the card is open, draws the selected
/// server's card into the bridge after every change (several changes in one turn of the loop make
/// one drawing), carries the views' clicks back to the state, keeps the card's folds and measured
/// height, and has the server's hidden tools read when its tools block first shows. Main thread.
class CardPresenter final : public CardHandler {
public:
  struct Services {
    Loop& loop;
    PanelState& state;
    /// The user's home folder, written "~".
    std::string home;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    std::function<std::unique_ptr<icu::TimeZone>()> timeZone = [] {
      return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    };
  };

  /// Everything must outlive the presenter.
  explicit CardPresenter(Services services);
  ~CardPresenter() override;
  CardPresenter(const CardPresenter&) = delete;
  CardPresenter& operator=(const CardPresenter&) = delete;

  /// The views' bridge, which draws from now on; it must outlive the presenter.
  void attach(CardBridge& bridge);
  /// Told when the card's window must follow a new height.
  std::function<void()> onHeightChanged;

  /// The card's placement, height and folds.
  const DetailCardPresenter& card() const { return m_card; }
  /// Draws the card now (its window is about to show); clears it when no card is open.
  void publish();
  /// The server whose card is drawn.
  const std::optional<ServerGroup>& shownGroup() const { return m_group; }

  // CardHandler
  bool perform(DetailCard::Command command, const std::string& argument) override;
  bool performSheet(SwitchSheet::Command command, const std::string& argument) override;
  void toggleFold(CardFold fold) override;
  void reportHeight(double measured) override;
  void menuAction(const std::string& action) override;
  void revealPath(const std::string& path) override;
  void copyPath(const std::string& path) override;
  void openPath(const std::string& path) override;

private:
  void schedulePublish();
  void applyHeight();

  Services m_services;
  std::unique_ptr<icu::TimeZone> m_zone;
  CardBridge* m_bridge = nullptr;
  DetailCardPresenter m_card;
  std::optional<ServerGroup> m_group;
  CardView m_view;
  bool m_wasOpen = false;
  OncePerTurn m_publishing{m_services.loop, [this] { publish(); }}; ///< one drawing per turn of the loop
  double m_measured = 0;
  bool m_hasMeasured = false;
  bool m_sheetShown = false;
  Signal<PanelField>::Connection m_connection = 0;
  OwnerGuard m_owner; ///< last: a drawing posted for a gone presenter is dropped
};

} // namespace torvik

#pragma once

#include "card/AskWindowContent.h"
#include "panel/PanelState.h"
#include "platform/Date.h"
#include "platform/Loop.h"
#include "platform/OncePerTurn.h"
#include "ui/card/AskBridge.h"

#include <functional>
#include <memory>
#include <string>

namespace torvik {

/// Connects the panel state and its ask center to the ask window's view: while the window is
/// shown, draws the waiting asks or the switch preview into the bridge after every change, carries
/// the answers and the preview's clicks back to the state, and says when the window closes itself
/// (the last waiting ask has left, while neither a preview nor a declined yes is shown). Main thread.
class AskPresenter final {
public:
  struct Services {
    Loop& loop;
    PanelState& state;
    /// The user's home folder, written "~" in the preview.
    std::string home;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
  };

  /// Everything must outlive the presenter.
  explicit AskPresenter(Services services);
  ~AskPresenter();
  AskPresenter(const AskPresenter&) = delete;
  AskPresenter& operator=(const AskPresenter&) = delete;

  AskBridge& bridge() { return *m_bridge; }
  /// Told when the window must close itself.
  std::function<void()> onClose;

  /// The window was shown: drawn now, and this drawing is a first one.
  void shown();
  /// The window was closed: it draws nothing until it is shown again.
  void hidden();
  /// Draws now.
  void publish();
  /// Escape: ends the preview when one shows (a switch being written keeps it); false when none
  /// shows.
  bool dismissPreview();

private:
  void schedulePublish();

  Services m_services;
  std::unique_ptr<AskBridge> m_bridge;
  AskWindowContent m_content;
  AskWindowView m_view;
  bool m_shown = false;
  OncePerTurn m_publishing{m_services.loop, [this] { publish(); }}; ///< one drawing per turn of the loop
  Signal<PanelField>::Connection m_connection = 0;
};

} // namespace torvik

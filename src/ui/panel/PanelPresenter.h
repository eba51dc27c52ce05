#pragma once

#include "panel/KeyEvent.h"
#include "panel/PanelEngine.h"
#include "panel/PanelState.h"
#include "platform/Date.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "platform/UserDefaults.h"
#include "ui/panel/PanelBridge.h"
#include "ui/panel/PanelView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torvik {

/// Connects the panel state to its views: draws the state into the bridge after every change
/// (several changes in one turn of the loop make one drawing), carries the views' clicks and
/// key presses back to the state. Main thread.
class PanelPresenter final {
public:
  struct Services {
    Loop& loop;
    PanelState& state;
    PanelEngine& engine;
    PanelBridge& bridge;
    std::shared_ptr<UserDefaults> defaults;
    /// The stored theme ("system", "light", "dark", …).
    std::function<std::string()> theme;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
  };

  /// Draws the state once and takes the bridge's key presses. Everything must outlive this.
  explicit PanelPresenter(Services services);
  ~PanelPresenter();
  PanelPresenter(const PanelPresenter&) = delete;
  PanelPresenter& operator=(const PanelPresenter&) = delete;

  /// The bridge's action callback: runs one view action on the state; returns the number of
  /// problems copied for `copyAllProblems`, else 0.
  int perform(PanelAction action, const std::string& argument);
  /// A Qt key press the views did not use; true when the panel used it.
  bool handleKey(int key, int modifiers, const std::string& text, bool textHasFocus, bool textHasSelection);
  /// Draws the state now.
  void publish();

  /// Everything the views draw, read from the state and the engine at `now`.
  static PanelView build(PanelState& state,
                         PanelEngine& engine,
                         const UserDefaults& defaults,
                         const std::string& theme,
                         Date now);
  /// A Qt key press (key code, modifier flags, typed text) in the panel's own terms.
  static KeyEvent keyEvent(int key, int modifiers, const std::string& text);
  /// The overview tiles' numbers and lines as the views draw them.
  static OverviewText overviewText(const PanelOverview& overview);

private:
  void schedulePublish();

  Services m_services;
  bool m_publishPending = false;
  std::vector<std::function<void()>> m_disconnects;
  OwnerGuard m_owner; ///< last: a drawing posted for a gone presenter is dropped
};

} // namespace torvik

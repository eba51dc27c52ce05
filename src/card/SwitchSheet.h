#pragma once

#include "card/CardView.h"
#include "model/SwitchPlan.h"

#include <cstddef>
#include <string>

namespace torvik {

class PanelState;

/// The preview of a pending switch and its button bar, as drawn by the detail card and the ask
/// window alike. It keeps nothing of its own: every choice lives in the panel state.
namespace SwitchSheet {

/// The preview of `plan` with the panel state's ticks, exact-change flag, error and asking agent.
SwitchSheetView view(const PanelState& state, const SwitchPlan& plan, const std::string& home);

/// What a click on the preview or its button bar asks for.
enum class Command {
  tick,              ///< argument: the change's path
  toggleExactChange, ///< shows or hides the lines of every file
  dismiss,           ///< "Cancel" or "Close"
  confirm,
};

/// Carries out a click on the preview drawn as `shown`; false when the click has no effect there
/// (a tick of a file without one, a disabled confirm button).
bool perform(PanelState& state, const SwitchSheetView& shown, Command command, const std::string& argument);

/// The confirm button's title for a plan of which `ticked` files stay ticked: "Turn Off", "Hide",
/// "Use the Filter", … and "Hide in 2 agents" once a tool edit leaves files out.
std::string confirmTitle(const SwitchPlan& plan, std::size_t ticked);

/// What is said once `plan` is written with `ticked` of its files: its question as done, "Hide
/// get-env in everything: done." and "…: done in 2 agents." once a tool edit leaves files out.
std::string doneText(const SwitchPlan& plan, std::size_t ticked);

} // namespace SwitchSheet
} // namespace torvik

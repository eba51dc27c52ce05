#pragma once

#include "model/SwitchPlan.h"
#include "panel/CardView.h"

#include <cstddef>
#include <string>

namespace torvik {

class PanelState;

/// The preview of a pending switch and its button bar, as drawn by the detail card and the ask
/// window alike. It keeps nothing of its own: every choice lives in the panel state.
namespace SwitchSheet {

/// The preview of `plan` with the panel state's ticks, exact-change flag, error and asking agent.
SwitchSheetView view(const PanelState& state, const SwitchPlan& plan, const std::string& home);

/// The confirm button's title for a plan of which `ticked` files stay ticked: "Turn Off", "Hide",
/// "Use the Filter", … and "Hide in 2 agents" once a tool edit leaves files out.
std::string confirmTitle(const SwitchPlan& plan, std::size_t ticked);

} // namespace SwitchSheet
} // namespace torvik

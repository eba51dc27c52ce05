#pragma once

#include "ui/panel/PanelView.h"

#include <string>

/// The words shown in place of a list that has nothing to list.
namespace torvik::EmptyStates {

/// A title, a detail line (may be empty) and an optional action's title (empty for none).
struct EmptyState {
  std::string title;
  std::string detail;
  std::string action; ///< "Show all servers" switches the filter to all
  std::string spoken; ///< what a search that ends in this state says; empty for no search
  bool operator==(const EmptyState&) const = default;
};

/// The Servers tab's empty state, first rule that applies: a search that matches nothing (or
/// only servers the needs-you filter leaves out, which it says, offering all of them), nothing
/// needing the user, no servers under the filter, every server hidden, nothing found, still
/// looking.
EmptyState servers(const PanelView& view);

/// The Agents tab's empty state: a search that matches no agent, or no agents at all.
EmptyState agents(const PanelView& view);

} // namespace torvik::EmptyStates

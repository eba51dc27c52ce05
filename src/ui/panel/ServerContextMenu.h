#pragma once

#include "model/ServerGroup.h"

#include <string>
#include <vector>

/// The right-click menu of one server, the same on its row in the Servers tab, its row inside an
/// agent and the card's title: which items it shows is decided by the group alone.
namespace torvik::ServerContextMenu {

/// One item: the action it performs (the panel's row action of that name, "copyErrors", or
/// "separator" for a divider), its title and its symbol.
struct Item {
  std::string action;
  std::string title;
  std::string symbol;
  bool operator==(const Item&) const = default;
};

/// The items for the group, in order; a missing item leaves no gap.
std::vector<Item> items(const ServerGroup& group, bool isPinned);

} // namespace torvik::ServerContextMenu

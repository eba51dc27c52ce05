/*
 * Builds the menu by appending items in display order, each optional one behind its own test of
 * the group. MenuText decides whether the intended and copy items apply, while
 * ServerRowLook::isTrouble decides the agent item, so a change to that test changes this menu too.
 */
#include "ui/panel/ServerContextMenu.h"

#include "model/MenuText.h"
#include "ui/panel/ServerRowLook.h"

#include <algorithm>

namespace torvik::ServerContextMenu {

std::vector<Item> items(const ServerGroup& group, bool isPinned) {
  std::vector<Item> items;
  const bool awaitsFile = std::any_of(group.sources.begin(), group.sources.end(),
                                      [](const GroupSource& s) { return s.awaitingFileOK; });
  if (awaitsFile) {
    items.push_back({"allowFile", "Allow this file", "checkmark.shield"});
  }
  // A paused group gets no "Check again". Both branches use the action "togglePause", so only the
  // title and symbol tell resuming from pausing.
  if (group.state == HealthState::paused) {
    // A group paused only because its scanned file waits for the OK resumes through that OK.
    if (group.isPausedByUser()) {
      items.push_back({"togglePause", "Resume checks", "play.circle"});
    }
  } else {
    items.push_back({"checkAgain", "Check again", "arrow.clockwise"});
    items.push_back({"togglePause", "Pause checks", "pause.circle"});
  }
  items.push_back(isPinned ? Item{"togglePin", "Unpin", "pin.slash"}
                           : Item{"togglePin", "Pin to top", "pin"});
  items.push_back({"hide", "Hide this server", "eye.slash"});
  if (const auto intended = MenuText::intendedItem(group)) {
    const bool mark = *intended == MenuText::IntendedItem::mark;
    items.push_back({mark ? "markIntended" : "unmarkIntended", std::string(MenuText::title(*intended)),
                     mark ? "checkmark.circle" : "arrow.uturn.backward"});
  }
  // Both tests run before the divider is added, so it never ends the menu with nothing under it: a
  // broken group without a copyable error gets the divider, then "askAgent".
  const bool copies = MenuText::copyError(group).has_value();
  const bool asks = ServerRowLook::isTrouble(group);
  if (copies || asks) {
    items.push_back({"separator", "", ""});
  }
  if (copies) {
    items.push_back({"copyErrors", "Copy Errors", "exclamationmark.bubble"});
  }
  if (asks) {
    items.push_back({"askAgent", "Ask an Agent", "text.bubble"});
  }
  return items;
}

} // namespace torvik::ServerContextMenu

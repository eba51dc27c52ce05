#pragma once

#include "platform/Signal.h"
#include "status/AgentAsk.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// What the panel uses of the ask center: agents' waiting asks and their answers. Main thread.
class PanelAsks {
public:
  virtual ~PanelAsks() = default;

  /// Told when the waiting asks changed.
  virtual Signal<>& changed() = 0;
  /// Every waiting ask, oldest first.
  virtual std::vector<AgentAsk> allWaiting() const = 0;
  /// The waiting ask with the id, if it still waits.
  virtual std::optional<AgentAsk> ask(const std::string& id) const = 0;
  /// The waiting asks about a server (names compared normalized).
  virtual std::vector<AgentAsk> asks(const std::string& server) const = 0;
  /// The user said no; nothing for an id that no longer waits.
  virtual void answerNo(const std::string& id) = 0;
  /// The change asked for was written; nothing for an id that no longer waits.
  virtual void completed(const std::string& id) = 0;
};

} // namespace torvik

#pragma once

#include "model/ToolUsage.h"
#include "model/UsageWindow.h"
#include "platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik {

class UsageStore;

/// What the panel uses of the usage store: call counts for its rows, and the news that the
/// usage window changed. Main thread.
class PanelUsage {
public:
  virtual ~PanelUsage() = default;

  /// Calls of a server by every agent in the window; none when not counted.
  virtual std::optional<int64_t> count(const std::string& server,
                                       const std::vector<std::string>& agents,
                                       UsageWindow window,
                                       Date now) const = 0;
  /// Calls of a server by one agent (filed under `recordedAs` when given); none when not counted.
  virtual std::optional<int64_t> count(const std::string& agent,
                                       const std::string& server,
                                       UsageWindow window,
                                       const std::optional<std::string>& recordedAs,
                                       Date now) const = 0;
  /// The calls of each of a server's tools (by normalized tool name) in the window; none when
  /// not counted.
  virtual std::optional<std::map<std::string, ToolUsage>>
  toolUsage(const std::string& server, UsageWindow window, Date now) const = 0;
  /// The usage window preference changed; `knownServers` are normalized names.
  virtual void usageWindowChanged(const std::set<std::string>& knownServers) = 0;
};

/// The panel's view of the application's usage store.
class StorePanelUsage final : public PanelUsage {
public:
  explicit StorePanelUsage(UsageStore& store) : m_store(store) {}

  std::optional<int64_t> count(const std::string& server,
                               const std::vector<std::string>& agents,
                               UsageWindow window,
                               Date now) const override;
  std::optional<int64_t> count(const std::string& agent,
                               const std::string& server,
                               UsageWindow window,
                               const std::optional<std::string>& recordedAs,
                               Date now) const override;
  std::optional<std::map<std::string, ToolUsage>>
  toolUsage(const std::string& server, UsageWindow window, Date now) const override;
  void usageWindowChanged(const std::set<std::string>& knownServers) override;

private:
  UsageStore& m_store;
};

} // namespace torvik

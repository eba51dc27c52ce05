#pragma once

#include "panel/PanelUsage.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvik::test {

/// A usage store whose counts the test sets, and which records what it is asked and told.
class FakeUsage final : public PanelUsage {
public:
  std::map<std::string, int64_t> byServer;
  std::map<std::pair<std::string, std::string>, int64_t> counts;
  mutable std::vector<UsageWindow> windows;
  /// Tool counts, the same for every server.
  std::optional<std::map<std::string, ToolUsage>> tools;
  /// The known servers handed over at each change of the usage window.
  std::vector<std::set<std::string>> windowChanges;

  std::optional<int64_t>
  count(const std::string& server, const std::vector<std::string>&, UsageWindow, Date) const override {
    const auto found = byServer.find(server);
    return found == byServer.end() ? std::nullopt : std::optional<int64_t>(found->second);
  }
  std::optional<int64_t> count(const std::string& agent,
                               const std::string& server,
                               UsageWindow window,
                               const std::optional<std::string>&,
                               Date) const override {
    windows.push_back(window);
    const auto found = counts.find({agent, server});
    return found == counts.end() ? std::nullopt : std::optional<int64_t>(found->second);
  }
  std::optional<std::map<std::string, ToolUsage>>
  toolUsage(const std::string&, UsageWindow, Date) const override {
    return tools;
  }
  void usageWindowChanged(const std::set<std::string>& knownServers) override {
    windowChanges.push_back(knownServers);
  }
};

} // namespace torvik::test

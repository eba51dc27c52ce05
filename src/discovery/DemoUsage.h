#pragma once

#include <string>
#include <vector>

namespace torvik::DemoData {

/// How often one agent called one server in demo mode, counted at three moments back in time.
struct UsageCalls {
  std::string agent;  ///< the agent label as stored ("Code" for Claude Code)
  std::string server; ///< the server name as the agent records it
  int twoDaysAgo = 0;
  int twentyDaysAgo = 0;
  int fiftyFiveDaysAgo = 0;

  bool operator==(const UsageCalls&) const = default;
};

/// The demo usage, agent by agent. Claude Code's calls of the account's Gmail and Canva
/// connectors are recorded under the account-connector marker and the connector's name.
const std::vector<UsageCalls>& usage();

} // namespace torvik::DemoData

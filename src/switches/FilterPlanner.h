#pragma once

#include "model/ServerConfig.h"
#include "model/SwitchPlan.h"
#include "switches/SwitchPlanner.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// Plans putting torvik's tool filter in front of a server in every JSON agent that declares it,
/// or taking it away (also from an entry that waits in the parked store while it is off).
namespace torvik::FilterPlanner {

/// Whether agents can start the helper at the path.
using HelperCheck = std::function<bool(const std::string& path)>;

/// The plan. `helper` is the torvik-mcp the wrapped entries start, `directory` the hide files'
/// folder, `parkedDirectory` the parked store's.
SwitchPlan plan(const std::string& server,
                const std::vector<ServerConfig>& configs,
                bool setUp,
                const std::string& helper,
                const std::filesystem::path& directory,
                const std::filesystem::path& parkedDirectory,
                const HelperCheck& helperIsUsable,
                const SwitchPlanner::RunningCheck& running,
                const SwitchPlanner::FileReader& read,
                const SecretMask::KnownSet* computer = nullptr,
                const std::vector<std::string>& tools = {});

/// The one problem of a set-up whose helper agents could not start.
inline constexpr const char* kTemporaryCopyProblem =
    "torvik is running from a temporary copy. Install it and open it from there, then set up the filter.";

} // namespace torvik::FilterPlanner

#pragma once

#include "model/ServerConfig.h"
#include "model/SwitchPlan.h"
#include "switches/SwitchPlanner.h"
#include "switches/ToolSwitch.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// Hiding and showing single tools of a server in every agent that declares it: the plan with
/// its exact file edits, and the tools each entry hides now. Files are read only through the
/// reader passed in; nothing is written.
namespace torvik::ToolPlanner {

/// Config id to the tool names that entry reported itself.
using OwnTools = std::map<std::string, std::vector<std::string>>;
/// Config id to the tool names that entry hides.
using HiddenByConfig = std::map<std::string, std::set<std::string>>;

/// The plan that hides `hide` and shows `show` in each config's file (its hide file when it runs
/// behind the tool filter); `allTools` are the server's tool names.
SwitchPlan plan(const std::string& server,
                const std::vector<ServerConfig>& configs,
                const std::vector<std::string>& hide,
                const std::vector<std::string>& show,
                const std::vector<std::string>& allTools,
                const OwnTools& ownTools,
                const std::string& claudeSettingsPath,
                const SwitchPlanner::FileReader& read,
                const SecretMask::KnownSet* computer = nullptr);

/// The tools each config hides now; configs whose hidden tools can't be read have no key. Each
/// file is read once.
HiddenByConfig hiddenTools(const std::vector<ServerConfig>& configs,
                           const std::vector<std::string>& allTools,
                           const OwnTools& ownTools,
                           const std::string& claudeSettingsPath,
                           const SwitchPlanner::FileReader& read);

/// The change's line on what happens.
std::string what(ToolMechanism mechanism, bool hiding, std::string_view server);

/// The change's line on when the agent (by label) notices; `filtered` for a hide file.
std::string when(std::string_view agent, bool hiding, bool filtered);

} // namespace torvik::ToolPlanner

#pragma once

#include "model/ProbeResult.h"
#include "model/ServerConfig.h"
#include "platform/TextMap.h"
#include "platform/UserDefaults.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::DemoData {

/// The suite name of the demo run's settings.
inline constexpr std::string_view kSuiteName = "com.torvik.app.demo";

/// True when the launch arguments hold "--demo" or TORVIK_DEMO is "1".
bool isActive(const std::vector<std::string>& arguments, const TextMap& environment);

/// An empty store for a demo run. It lives only in memory, so every demo run starts empty and
/// nothing of it reaches the disk.
std::shared_ptr<UserDefaults> makeThrowawayDefaults();

/// Writes the demo run's preferences: cloudflare-docs paused, usage counted over 30 days,
/// the Claude account's connectors listed, and ChatGPT's servers managed online.
void seedPreferences(UserDefaults& store);

/// The demo servers as discovery would declare them: fourteen servers across seven agents, a
/// second declaration of stripe set up differently, and two turned-off servers at the end.
/// Ids are the agent label, ":" and the name ("Code:github").
const std::vector<ServerConfig>& configs();

/// What the demo probe returns for each config id (both stripe declarations share a result).
const std::map<std::string, ProbeResult>& probeResultsByID();

/// The demo probe's result for a config: its entry, else healthy with an empty tool list.
ProbeResult probeResult(const std::string& configID);

/// The tools the demo hides, by config id.
const std::map<std::string, std::set<std::string>>& hiddenTools();

} // namespace torvik::DemoData

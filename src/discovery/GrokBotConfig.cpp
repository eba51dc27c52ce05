/*
 * Walks the list of names in a JSON settings object once and turns them into entries in file
 * order, using a set to skip repeats.
 */
#include "discovery/GrokBotConfig.h"

#include "platform/Json.h"
#include "platform/Unicode.h"

#include <set>

namespace torvik::GrokBotConfig {

std::optional<std::vector<DiscoveredEntry>> parse(std::string_view bytes) {
  const auto root = Json::parseObject(bytes);
  if (!root) {
    return std::nullopt;
  }
  const auto list = root->find("mcpBoxServers");
  if (list == root->end() || !list->is_array()) {
    return std::nullopt;
  }
  std::vector<DiscoveredEntry> entries;
  std::set<std::string> seen;
  for (const nlohmann::json& item : *list) {
    const std::string* text = rawText(item);
    if (!text) {
      continue;
    }
    std::string name = Unicode::trimmed(*text);
    // Names are compared after trimming, so "mail" and " mail " give one entry, and a blank name
    // gives none.
    if (name.empty() || !seen.insert(name).second) {
      continue;
    }
    entries.push_back({std::move(name), RawEntry{{"builtin", true}}, std::nullopt});
  }
  if (entries.empty()) {
    return std::nullopt;
  }
  return entries;
}

} // namespace torvik::GrokBotConfig

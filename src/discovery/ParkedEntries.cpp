/*
 * Settles which declaration of a server name is listed when the file and the parked texts both
 * hold one. Each declaration outside projects gets a rank, a map keeps the lowest rank seen for
 * its name, and a second pass keeps the declarations that hold that rank. Both passes must rank an
 * entry alike, or a name could vanish from the result. The lookup of one name runs the same merge
 * and picks from it.
 */
#include "discovery/ParkedEntries.h"

#include "discovery/ServerSwitch.h"

#include <algorithm>

namespace torvik::ParkedEntries {

namespace {

/// How strongly a declaration counts for its name; the lowest rank present wins.
enum class Rank : unsigned char { ownKey, parked, offStore, otherKey };

constexpr std::string_view kOffStore = "_torvik_disabled";

// Gives no entry of the file the parked rank, so file and parked declarations cannot tie: when a
// parked one wins, the file's entries of that name outside projects drop out.
Rank rankOf(const DiscoveredEntry& entry, std::string_view key) {
  if (entry.serversKey == key) {
    return Rank::ownKey;
  }
  return entry.serversKey == kOffStore ? Rank::offStore : Rank::otherKey;
}

} // namespace

std::vector<DiscoveredEntry> merged(const std::optional<std::vector<DiscoveredEntry>>& file,
                                    const std::map<std::string, std::string>& parked,
                                    std::string_view key) {
  const std::vector<DiscoveredEntry> none;
  const std::vector<DiscoveredEntry>& entries = file ? *file : none;
  std::map<std::string, Rank, std::less<>> best;
  const auto note = [&best](const std::string& name, Rank rank) {
    const auto [at, added] = best.try_emplace(name, rank);
    if (!added) {
      at->second = std::min(at->second, rank);
    }
  };
  for (const DiscoveredEntry& entry : entries) {
    if (!entry.projectPath) {
      note(entry.name, rankOf(entry, key));
    }
  }
  // Only a parked text that is an object stands in for the file's other declarations.
  std::vector<DiscoveredEntry> stored;
  for (const auto& [name, raw] : parked) {
    std::optional<nlohmann::json> object = ServerSwitch::jsonObject(raw);
    if (!object || !object->is_object()) {
      continue;
    }
    (*object)[std::string(offMarkerKey)] = true;
    stored.push_back({name, std::move(*object), std::nullopt});
    note(name, Rank::parked);
  }
  std::vector<DiscoveredEntry> result;
  result.reserve(entries.size() + stored.size());
  for (const DiscoveredEntry& entry : entries) {
    // The project test must come first: a name found only under projects has no rank in the map,
    // and at() would throw for it. Two file entries of equal rank both stay.
    if (entry.projectPath || best.at(entry.name) == rankOf(entry, key)) {
      result.push_back(entry);
    }
  }
  // The store's map is already in plain text order of the names.
  for (DiscoveredEntry& entry : stored) {
    if (best.at(entry.name) == Rank::parked) {
      result.push_back(std::move(entry));
    }
  }
  return result;
}

std::optional<DiscoveredEntry> counted(const std::optional<std::vector<DiscoveredEntry>>& file,
                                       const std::map<std::string, std::string>& parked,
                                       std::string_view key,
                                       std::string_view name) {
  for (DiscoveredEntry& entry : merged(file, parked, key)) {
    if (entry.name == name && !entry.projectPath) {
      return std::move(entry);
    }
  }
  return std::nullopt;
}

} // namespace torvik::ParkedEntries

/*
 * Derives masked texts, comparison keys and offered switches from a config, and remembers them per
 * config id. A rebuild runs begin, then facts and scrubbed for its configs, then end. begin raises
 * a generation number, facts stamps it on each slot it hands out, and end drops the slots that
 * still carry an older one.
 */
#include "engine/ConfigFacts.h"

#include "discovery/ServerSwitch.h"
#include "masking/SecretMask.h"
#include "model/NormalizedName.h"
#include "model/SecretMaskConfig.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik {

namespace {

std::vector<std::string> keysOf(const TextMap& map) {
  std::vector<std::string> keys;
  keys.reserve(map.size());
  for (const auto& [key, value] : map) {
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The separator keeps part boundaries visible: "a", "bc" and "ab", "c" would both read "abc"
// without it.
std::string joined(const Differs::LaunchTarget& target) {
  std::string text;
  for (std::size_t i = 0; i < target.parts.size(); ++i) {
    if (i > 0) {
      text += '\x1F';
    }
    text += target.parts[i];
  }
  return text;
}

} // namespace

ConfigFacts ConfigFacts::of(const ServerConfig& config,
                            const GroupingServices& services,
                            const SecretMask::KnownSet* computer) {
  ConfigFacts facts;
  facts.key = normalizedName(config.name);
  facts.nameIsLowerCase = Unicode::lowercased(config.name) == config.name;
  facts.label = config.displaySource();
  facts.known = SecretMask::knownSecrets(config);
  facts.computer = computer;
  facts.launchText = SecretMask::launchText(config, facts.known, facts.computer);
  auto target = Differs::launchTarget(config, services.resolver);
  // Must come before the move below, which empties the target. The key is set even for a config
  // that takes no part in comparisons.
  facts.compareKey = joined(target);
  if (!Differs::compared({config}).empty()) {
    facts.target = std::move(target);
  }
  facts.envKeys = keysOf(config.env);
  facts.headerKeys = keysOf(config.headers);
  facts.hasSwitch = ServerSwitch::mechanism(config.source.label, config.id, config.builtin).has_value();
  if (config.filterFile) {
    facts.filter = GroupSource::FilterState::on;
  } else if (services.canSetUpFilter && services.canSetUpFilter(config)) {
    facts.filter = GroupSource::FilterState::available;
  }
  return facts;
}

void ConfigFactsMemo::begin() {
  ++m_generation;
}

// The reference points into the slot: adding other configs leaves it valid, but end may erase the
// slot and setKnownSet clears them all.
const ConfigFacts& ConfigFactsMemo::facts(const ServerConfig& config, const GroupingServices& services) {
  auto [slot, added] = m_slots.try_emplace(config.id);
  if (added || !(slot->second.config == config)) {
    // The remembered reason is dropped with the old facts, since it was masked with the old
    // config's secrets.
    slot->second = Slot{config, ConfigFacts::of(config, services, m_known.get()), std::nullopt, 0};
  }
  slot->second.generation = m_generation;
  return slot->second.facts;
}

std::string
ConfigFactsMemo::scrubbed(const ServerConfig& config, const ConfigFacts& facts, const std::string& reason) {
  const auto slot = m_slots.find(config.id);
  if (slot == m_slots.end()) {
    return SecretMask::scrub(reason, facts.computer, facts.known);
  }
  auto& remembered = slot->second.reason;
  // One reason is kept per config, so a different text replaces it and the same text again costs
  // no masking.
  if (!remembered || remembered->first != reason) {
    remembered = std::pair(reason, SecretMask::scrub(reason, facts.computer, facts.known));
  }
  return remembered->second;
}

void ConfigFactsMemo::setKnownSet(std::shared_ptr<const SecretMask::KnownSet> known) {
  // The slots' facts hold plain pointers to the old set, which may be freed by the assignment
  // below, so they go first.
  m_slots.clear();
  m_known = std::move(known);
}

void ConfigFactsMemo::end() {
  std::erase_if(m_slots, [this](const auto& entry) { return entry.second.generation != m_generation; });
}

} // namespace torvik

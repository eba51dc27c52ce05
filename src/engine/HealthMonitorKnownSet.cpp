// The computer's known values: one set built from every entry and the environment, again off the
// main thread whenever they change, so that each text is masked in one pass whatever the number
// of servers.

#include "engine/ComputerSecrets.h"
#include "engine/HealthMonitor.h"

namespace torvik {

namespace {

// Two forms of the same list of values, one for masking and one for lookup by fillsInUnknown. Both
// are const and shared, so a new build replaces them whole.
struct BuiltSet {
  std::shared_ptr<const SecretMask::KnownSet> set;
  std::shared_ptr<const std::unordered_set<std::string>> values;
};

} // namespace

// Runs one build at a time. Three calls during a build lead to one further build, not three.
void HealthMonitor::rebuildKnownSet() {
  m_knownSetIsCurrent = false;
  if (m_knownSetBuilding) {
    m_knownSetAgain = true;
    return;
  }
  startKnownSetBuild();
}

void HealthMonitor::startKnownSetBuild() {
  m_knownSetBuilding = true;
  // Cleared before the entries are copied, so a later change asks for another build.
  m_knownSetAgain = false;
  std::vector<ComputerSecrets::Entry> entries;
  entries.reserve(m_servers.size());
  for (const ServerSnapshot& snapshot : m_servers) {
    entries.push_back({snapshot.config, snapshot.filledInSharedSecrets});
  }
  runThenPost(
      m_knownSetExecutor, m_loop, m_owner.weak(),
      [entries = std::move(entries), environment = m_ops.environment, paths = m_paths](std::stop_token) {
        const TextMap variables = environment ? environment() : TextMap();
        std::vector<std::string> values = ComputerSecrets::values(entries, variables, paths);
        BuiltSet built;
        built.values = std::make_shared<const std::unordered_set<std::string>>(values.begin(), values.end());
        built.set = std::make_shared<const SecretMask::KnownSet>(values);
        return built;
      },
      [this](BuiltSet built) {
        m_knownSetBuilding = false;
        m_knownSet = std::move(built.set);
        m_knownSetValues = std::move(built.values);
        m_groupsCache.setKnownSet(m_knownSet);
        // A set overtaken by a newer request is still installed, but stays marked as not current
        // until a build ends with no request waiting.
        if (m_knownSetAgain) {
          startKnownSetBuild();
        } else {
          m_knownSetIsCurrent = true;
        }
        notify(MonitorField::knownSet);
        statusDidChange();
      });
}

// Tells apply whether a result brought a value the set lacks. Before the first build any value
// counts as unknown; an empty list never does.
bool HealthMonitor::fillsInUnknown(const std::vector<std::string>& filledIn) const {
  for (const std::string& value : filledIn) {
    if (!m_knownSetValues || !m_knownSetValues->contains(value)) {
      return true;
    }
  }
  return false;
}

} // namespace torvik

#include "engine/ComputerSecrets.h"

#include "discovery/ConfigVariables.h"
#include "masking/SecretMask.h"
#include "model/SecretMaskConfig.h"

#include <unordered_set>

namespace torvik::ComputerSecrets {

namespace {

// Keeps the first of each value, in order.
class FirstOfEach {
public:
  void add(std::vector<std::string> more) {
    for (auto& value : more) {
      if (m_seen.insert(value).second) {
        m_values.push_back(std::move(value));
      }
    }
  }
  std::vector<std::string> take() { return std::move(m_values); }

private:
  std::unordered_set<std::string> m_seen;
  std::vector<std::string> m_values;
};

} // namespace

std::vector<std::string> ofEnvironment(const TextMap& environment) {
  return SecretMask::environmentSecrets(environment);
}

std::vector<std::string>
values(const std::vector<Entry>& entries, const TextMap& environment, const Paths& paths) {
  FirstOfEach collected;
  for (const Entry& entry : entries) {
    collected.add(SecretMask::sharedSecrets(entry.config));
    // What a start fills in, whether or not the entry was started yet.
    collected.add(
        SecretMask::sharedSecrets(ConfigVariables::expand(entry.config, environment, paths).config));
    collected.add(entry.filledIn);
  }
  collected.add(ofEnvironment(environment));
  return collected.take();
}

} // namespace torvik::ComputerSecrets

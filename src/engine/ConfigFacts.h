#pragma once

#include "engine/Differs.h"
#include "masking/KnownSet.h"
#include "model/GroupSource.h"
#include "model/ServerConfig.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvik {

class PathResolver;

/// What the grouping needs of its surroundings besides the snapshots.
struct GroupingServices {
  /// Gives the home folder and the common command folders that launch comparisons normalize.
  const PathResolver& resolver;
  /// Whether the tool filter can be put in front of a declaration. The switches layer answers
  /// (`ToolFilter::canSetUp`); nothing set means never.
  std::function<bool(const ServerConfig&)> canSetUpFilter;
};

/// Everything the grouping derives from one declaration's config alone: its masked texts, its
/// launch target and what switches it offers.
struct ConfigFacts {
  std::string key;                                ///< the normalized name
  bool nameIsLowerCase = false;                   ///< the name equals its own lower-casing
  std::string label;                              ///< the config's display source
  std::vector<std::string> known;                 ///< its known secrets
  const SecretMask::KnownSet* computer = nullptr; ///< the computer's, which mask its texts too
  std::string launchText;                         ///< masked command line or URL
  std::optional<Differs::LaunchTarget> target;    ///< set when the config takes part in comparisons
  std::string compareKey;                         ///< launch target parts joined by U+001F
  std::vector<std::string> envKeys;               ///< sorted
  std::vector<std::string> headerKeys;            ///< sorted
  bool hasSwitch = false;                         ///< some mechanism turns it off and on
  GroupSource::FilterState filter = GroupSource::FilterState::none;

  /// Computes the facts of a config; its texts are masked with the computer's values too, when given.
  static ConfigFacts of(const ServerConfig& config,
                        const GroupingServices& services,
                        const SecretMask::KnownSet* computer = nullptr);
};

/// Facts remembered per config id across rebuilds of the groups, so a rebuild after a probe
/// result (states change, configs rarely do) masks nothing again. Reused only while the config
/// is equal to the one they were computed from; ids absent from a rebuild are forgotten.
class ConfigFactsMemo {
public:
  /// Starts one rebuild.
  void begin();
  /// The facts of the config, computed or remembered.
  const ConfigFacts& facts(const ServerConfig& config, const GroupingServices& services);
  /// The failure reason masked with the config's and the computer's known secrets, remembered per
  /// config.
  std::string scrubbed(const ServerConfig& config, const ConfigFacts& facts, const std::string& reason);
  /// Ends the rebuild, forgetting the configs it did not ask for.
  void end();
  /// The computer's known values changed: every fact is computed again, masked with them.
  void setKnownSet(std::shared_ptr<const SecretMask::KnownSet> known);
  const SecretMask::KnownSet* knownSet() const { return m_known.get(); }

private:
  struct Slot {
    ServerConfig config;
    ConfigFacts facts;
    std::optional<std::pair<std::string, std::string>> reason; ///< (reason, masked)
    uint64_t generation = 0;
  };
  std::unordered_map<std::string, Slot> m_slots;
  uint64_t m_generation = 0;
  std::shared_ptr<const SecretMask::KnownSet> m_known;
};

} // namespace torvik

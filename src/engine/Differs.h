#pragma once

#include "model/DiffNote.h"
#include "model/Differs.h"
#include "model/Hashing.h"
#include "model/ServerConfig.h"
#include "model/ServerSnapshot.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {
class PathResolver;
}

/// "Set up differently": compares what each agent's declaration of one server launches, finds the
/// setup most of them share and notes every agent whose setup differs. A mark "intended" is kept
/// as fingerprints of the setups seen when it was made, so any later change brings the finding
/// back. Pure; runs wherever the grouping runs. The agents that launch servers their own way
/// (`ownLaunchAgents`) sit in model/Differs.h, where the card reads them too.
namespace torvik::Differs {

/// The comparable launch setup of one declaration: "url" and the normalized masked URL, or
/// "stdio", the command key and every argument normalized and masked.
struct LaunchTarget {
  std::vector<std::string> parts;

  bool operator==(const LaunchTarget&) const = default;
  std::size_t hash() const { return hashing::all(parts); }
};

/// One compared declaration with what the comparison reads of it; views into texts that the
/// caller keeps alive while the entry is used.
struct Entry {
  std::string_view label;      ///< the declaration's display source
  const LaunchTarget* target;  ///< its launch target
  std::string_view launchText; ///< its masked command line or URL, shown in notes
};

/// The open and the acknowledged notes of a server.
struct Split {
  std::vector<DiffNote> open;
  std::vector<DiffNote> acknowledged;

  bool operator==(const Split&) const = default;
};

/// Commands compared by their bare name wherever they are installed.
const std::set<std::string>& launchers();
/// Package runners whose "-y", "--yes" and "@latest" change nothing about what they run.
const std::set<std::string>& runnerCommands();

/// The declarations that take part: not built in and not of an agent in `ownLaunchAgents`.
std::vector<ServerConfig> compared(const std::vector<ServerConfig>& configs);
/// The launch target of one declaration. The resolver gives the home folder and the common
/// command folders.
LaunchTarget launchTarget(const ServerConfig& config, const PathResolver& resolver);
/// The URL without white space at either end and without trailing "/".
std::string normalizedURL(std::string_view url);
/// The arguments of a package runner without "-y", "--yes" and "@latest" suffixes; any other
/// command's arguments unchanged.
std::vector<std::string> runnerArgs(std::vector<std::string> args, std::string_view command);
/// The one most frequent target; none when the list is empty or the top count is shared.
std::optional<LaunchTarget> majorityTarget(const std::vector<LaunchTarget>& targets);
/// 16 lower-case hex digits: the first 8 bytes of the SHA-256 of the parts joined by U+001F.
std::string fingerprint(const LaunchTarget& target);

/// One note per agent label whose setup is not the majority's (every label without a majority).
std::vector<DiffNote> detect(const std::vector<Entry>& entries);
std::vector<DiffNote> detect(const std::vector<ServerConfig>& configs, const PathResolver& resolver);

/// "<fingerprint>:<label>" of each compared declaration, sorted, without repeats.
std::vector<std::string> acknowledgements(const std::vector<Entry>& entries);
std::vector<std::string> acknowledgements(const std::vector<ServerConfig>& configs,
                                          const PathResolver& resolver);

/// The record that marks the current setups as intended: entries of agents that no longer
/// declare the server are kept, those of the agents present are replaced.
std::vector<std::string> marking(const std::vector<ServerConfig>& configs,
                                 const std::optional<std::vector<std::string>>& saved,
                                 const PathResolver& resolver);

/// Splits the notes into open ones and ones the saved record acknowledges: a note is
/// acknowledged only while the majority's setup and every setup of the note's agent are recorded.
Split split(const std::vector<DiffNote>& notes,
            const std::vector<Entry>& entries,
            const std::optional<std::vector<std::string>>& saved);
Split split(const std::vector<DiffNote>& notes,
            const std::vector<ServerConfig>& configs,
            const std::optional<std::vector<std::string>>& saved,
            const PathResolver& resolver);

/// "Mark as intended" on the engine's map of records (normalized name to record): `intended`
/// records the current setups of every declaration of the name (turned-off ones included) over
/// its saved record; false removes the record. True when the map changed, so that it is to be
/// saved, the groups rebuilt and the change published; marking without a compared declaration,
/// marking what is already recorded and clearing what is not marked change nothing.
bool setDifferentOnPurpose(std::map<std::string, std::vector<std::string>>& acknowledged,
                           const std::vector<ServerSnapshot>& servers,
                           bool intended,
                           std::string_view name,
                           const PathResolver& resolver);

} // namespace torvik::Differs

TORVIK_HASHABLE(torvik::Differs::LaunchTarget);

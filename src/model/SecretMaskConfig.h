#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvik {
struct ServerConfig;
struct ServerSnapshot;
} // namespace torvik

// The secret mask applied to a server's config record: the mask itself knows no records.
namespace torvik::SecretMask {

class KnownSet;

/// The secret values of a config: those of its environment and headers, then its URL's, then
/// every other value that its launch text (`launchText`) masks. Every text the entry gives rise
/// to (failure reasons, server output, status, copies) is masked with them.
std::vector<std::string> knownSecrets(const ServerConfig& config);
/// Those of them that are secret by name or shape (`SecretMask::sharedSecrets` of its environment
/// and headers, its URL's, and what its launch text hides but for plain header values): every
/// other server's texts are masked with them too.
std::vector<std::string> sharedSecrets(const ServerConfig& config);
/// The secret values of several configs (the entries of one server in several files), each once.
std::vector<std::string> knownSecrets(const std::vector<ServerConfig>& configs);
/// The secret values of a checked entry: its config's, then those its variables held when it was
/// last started. The same set masks every text of the entry, whoever wrote it.
std::vector<std::string> knownSecrets(const ServerSnapshot& snapshot);
/// Adds the values `more` holds that `known` does not yet.
void appendNew(std::vector<std::string>& known, std::vector<std::string> more);
/// What a config launches, masked with the known values: its command line (stdio) or its URL
/// (http, sse; empty when it has none).
std::string launchText(const ServerConfig& config, const std::vector<std::string>& known);

/// `scrub` with the computer's known values (none: only `own`) and with `own`, the entry's values,
/// which a set being built again may not hold yet. The set goes first, so that a shape masked
/// inside another server's value cannot leave the rest of that value to be seen.
std::string scrub(std::string_view text, const KnownSet* computer, const std::vector<std::string>& own);
/// `scrub` in the same way, for a text that names tools: a token-shaped word where one of `names`
/// stands whole is shown as it is (`SecretMask::scrub` with names).
std::string scrub(std::string_view text,
                  const KnownSet* computer,
                  const std::vector<std::string>& own,
                  const std::vector<std::string>& names);
/// `maskKnown` in the same way: the computer's values, then `own`.
std::string maskKnown(std::string_view text, const KnownSet* computer, const std::vector<std::string>& own);
/// `launchText` with `own`, then with the computer's values: another entry's value may stand in
/// this one's arguments or URL.
std::string
launchText(const ServerConfig& config, const std::vector<std::string>& own, const KnownSet* computer);

} // namespace torvik::SecretMask

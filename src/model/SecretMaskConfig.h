#pragma once

#include <string>
#include <vector>

namespace torvik {
struct ServerConfig;
}

// The secret mask applied to a server's config record: the mask itself knows no records.
namespace torvik::SecretMask {

/// The secret values of a config: those of its environment and headers, then its URL's, then
/// every other value that its launch text (`launchText`) masks. Every text the entry gives rise
/// to (failure reasons, server output, status, copies) is masked with them.
std::vector<std::string> knownSecrets(const ServerConfig& config);
/// What a config launches, masked with the known values: its command line (stdio) or its URL
/// (http, sse; empty when it has none).
std::string launchText(const ServerConfig& config, const std::vector<std::string>& known);

} // namespace torvik::SecretMask

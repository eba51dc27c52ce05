#pragma once

#include <string>
#include <vector>

namespace torvik {
struct ServerConfig;
}

// The secret mask applied to a server's config record: the mask itself knows no records.
namespace torvik::SecretMask {

/// The secret values of a config: those of its environment and headers, then its URL's.
std::vector<std::string> knownSecrets(const ServerConfig& config);
/// What a config launches, masked with the known values: its command line (stdio) or its URL
/// (http, sse; empty when it has none).
std::string launchText(const ServerConfig& config, const std::vector<std::string>& known);

} // namespace torvik::SecretMask

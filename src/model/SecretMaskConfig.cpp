#include "model/SecretMaskConfig.h"

#include "masking/SecretMask.h"
#include "model/ServerConfig.h"

namespace torvik::SecretMask {

std::vector<std::string> knownSecrets(const ServerConfig& config) {
  std::vector<std::string> known = knownSecrets(config.env, config.headers);
  if (config.url) {
    auto fromURL = urlSecrets(*config.url);
    known.insert(known.end(), std::make_move_iterator(fromURL.begin()),
                 std::make_move_iterator(fromURL.end()));
  }
  return known;
}

std::string launchText(const ServerConfig& config, const std::vector<std::string>& known) {
  if (config.transport == TransportKind::stdio) {
    return commandLine(config.command, config.args, known);
  }
  return config.url ? url(*config.url, known) : std::string();
}

} // namespace torvik::SecretMask

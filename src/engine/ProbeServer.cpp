/*
 * Checks one server entry and returns a result whose texts are masked. Cases that can be settled
 * without contacting the server return first; otherwise the variables are filled in and the entry
 * goes to the stdio or the HTTP service. A sign-in failure over HTTP may then be reworded, and
 * last the entry's secrets are masked in the failure reason and the tool descriptions.
 */
#include "engine/ProbeServer.h"

#include "discovery/ConfigVariables.h"
#include "masking/SecretMask.h"
#include "model/SecretMaskConfig.h"

namespace torvik::ProbeServer {

namespace {

constexpr std::string_view kNeedsAuthentication = "Needs authentication";

ProbeResult early(HealthState state, std::optional<std::string> reason, bool needsAttention) {
  ProbeResult result;
  result.state = state;
  result.failureReason = std::move(reason);
  result.needsAttention = needsAttention;
  return result;
}

bool hasText(const std::optional<std::string>& text) {
  return text && !text->empty();
}

} // namespace

std::string signedInByAgentReason(std::string_view reason) {
  std::string rest(reason);
  const std::string opening = std::string(kNeedsAuthentication) + " (";
  // The search resumes where the text was cut, so openings that follow each other directly are all
  // removed.
  for (auto at = rest.find(opening); at != std::string::npos; at = rest.find(opening, at)) {
    rest.erase(at, opening.size());
  }
  return std::string(kSignedInByAgentHead) + rest;
}

ProbeResult
probe(const ServerConfig& config, bool fetchTools, const Services& services, std::stop_token stop) {
  // This comes first, so a built-in entry is never reported broken for a missing command or
  // helper.
  if (config.builtin) {
    return early(HealthState::selfManaged, std::nullopt, false);
  }
  if (config.transport == TransportKind::stdio && !hasText(config.command)) {
    return early(HealthState::broken, std::string(kNoCommandReason), true);
  }
  // The helper path is tested as written, before any variable is filled in.
  if (config.filterHelper && !services.isExecutableFile(*config.filterHelper)) {
    return early(HealthState::broken, services.helperMissingReason(*config.filterHelper), false);
  }
  const auto expanded = ConfigVariables::expand(config, services.environment(), services.paths);
  // One variable without a value is enough to stop here, so no server is started or called with a
  // gap in its setup.
  if (!expanded.unresolved.empty()) {
    return early(HealthState::broken, ConfigVariables::reason(expanded.unresolved), true);
  }
  const ServerConfig& ready = expanded.config;
  ProbeResult result;
  if (ready.transport == TransportKind::stdio) {
    result = services.stdio(ready, fetchTools, stop);
  } else {
    result = services.http(ready, fetchTools, stop);
    // An entry with headers or a headers helper brings its own credentials, so its refusal keeps
    // its wording and its claim on attention. Without either, the sign-in is put down to the agent
    // and needs no attention here.
    const bool ownCredentials = !ready.headers.empty() || hasText(ready.headersHelper);
    if (!ownCredentials && result.failureReason && result.failureReason->starts_with(kNeedsAuthentication)) {
      result.failureReason = signedInByAgentReason(*result.failureReason);
      result.needsAttention = false;
    }
  }
  // Masked with what the entry holds, as written and once its variables are filled in: the server
  // may quote any of it, the arguments it was started with included. The same values mask its
  // reason and its tools' descriptions (which are masked by shape where they are shown).
  result.filledInSecrets = SecretMask::knownSecrets(ready);
  result.filledInSharedSecrets = SecretMask::sharedSecrets(ready);
  std::vector<std::string> known = SecretMask::knownSecrets(config);
  SecretMask::appendNew(known, result.filledInSecrets);
  // Masking follows the rewording, so the prefix test above reads the reason as the HTTP service
  // gave it.
  if (result.failureReason) {
    result.failureReason = SecretMask::scrub(*result.failureReason, known);
  }
  if (result.tools) {
    // The tools are changed in place, and only their descriptions; names stay as received.
    for (MCPToolInfo& tool : *result.tools) {
      tool.description = SecretMask::maskKnown(tool.description, known);
    }
  }
  return result;
}

} // namespace torvik::ProbeServer

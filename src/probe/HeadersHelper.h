#pragma once

#include "platform/TextMap.h"
#include "process/ProbeOutcome.h"

#include <chrono>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

namespace torvik {

class MonotonicClock;
struct ProcessServices;

/// Runs the shell command that a server entry names to produce extra HTTP headers, and lays its
/// headers over the entry's own. The command runs through /bin/sh with a reduced environment: the
/// few inherited variables, the entry's own and the server's name and URL. Its standard output
/// must be a JSON object of strings; nothing it prints is ever executed.
namespace HeadersHelper {

/// What running a helper needs; created once at start-up.
struct Services {
  const ProcessServices& processes;
  const MonotonicClock& clock;
};

/// Variables a helper inherits from the user's environment, besides every "LC_" variable.
const std::set<std::string, std::less<>>& inheritedNames();

/// Runs the helper; the headers it printed, or headerHelper with the reason it failed. Blocks the
/// calling thread for at most the time-out plus the teardown; `stop` ends the wait early.
ProbeOutcome<TextMap> run(const std::string& helper,
                          const std::string& serverName,
                          const std::string& serverURL,
                          const TextMap& env,
                          const std::optional<std::string>& workingDirectory,
                          std::chrono::seconds timeout,
                          const Services& services,
                          std::stop_token stop = {});

/// The environment reduced to the inherited variables and the "LC_" ones.
TextMap helperBase(const TextMap& environment);

/// The helper's output as a header map: a JSON object whose values are all strings.
std::optional<TextMap> parse(std::string_view bytes);

/// The static headers without those the helper sets (names compared without regard to letter
/// case), then the helper's headers as it spelled them.
TextMap merge(const TextMap& staticHeaders, const TextMap& helperHeaders);

} // namespace HeadersHelper

} // namespace torvik

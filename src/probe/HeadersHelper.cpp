/*
 * Obtains extra HTTP headers by running a shell command and reading a JSON object from its
 * standard output. run builds the launch, waits for the command to end and hands the captured text
 * to parse only after a successful exit. merge is a separate step that works on two finished
 * header maps. Only the constant name set outlives a call.
 */
#include "probe/HeadersHelper.h"

#include "platform/Json.h"
#include "platform/MonotonicClock.h"
#include "platform/Unicode.h"
#include "process/OneShotCommand.h"
#include "process/PathResolver.h"
#include "process/ProcessRunner.h"

#include <algorithm>

namespace torvik::HeadersHelper {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);

ProbeError failed(std::string message) {
  return ProbeError::headerHelper(std::move(message));
}

} // namespace

const std::set<std::string, std::less<>>& inheritedNames() {
  static const std::set<std::string, std::less<>> names = {"PATH",  "HOME",   "USER", "LOGNAME",
                                                           "SHELL", "TMPDIR", "LANG", "TZ"};
  return names;
}

TextMap helperBase(const TextMap& environment) {
  TextMap base;
  for (const auto& [name, value] : environment) {
    // The name must match in letter case, and rfind at position 0 tests only its start: LC_ALL
    // passes, MY_LC_ALL does not.
    if (inheritedNames().count(name) > 0 || name.rfind("LC_", 0) == 0) {
      base.emplace(name, value);
    }
  }
  return base;
}

std::optional<TextMap> parse(std::string_view bytes) {
  const auto parsed = Json::parseContainer(bytes);
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  TextMap headers;
  for (const auto& [name, value] : parsed->items()) {
    // One value that is not a string rejects the whole object: {"A":"1","B":2} gives no map at
    // all, not just A. An empty object is a valid answer without headers.
    if (!value.is_string()) {
      return std::nullopt;
    }
    headers[name] = value.get<std::string>();
  }
  return headers;
}

TextMap merge(const TextMap& staticHeaders, const TextMap& helperHeaders) {
  TextMap merged;
  for (const auto& [name, value] : staticHeaders) {
    const std::string lower = Unicode::lowercased(name);
    const bool replaced = std::any_of(helperHeaders.begin(), helperHeaders.end(), [&](const auto& entry) {
      return Unicode::lowercased(entry.first) == lower;
    });
    if (!replaced) {
      merged.emplace(name, value);
    }
  }
  for (const auto& [name, value] : helperHeaders) {
    merged[name] = value;
  }
  return merged;
}

ProbeOutcome<TextMap> run(const std::string& helper,
                          const std::string& serverName,
                          const std::string& serverURL,
                          const TextMap& env,
                          const std::optional<std::string>& workingDirectory,
                          std::chrono::seconds timeout,
                          const Services& services,
                          std::stop_token stop) {
  LaunchSpec spec;
  spec.command = "/bin/sh";
  spec.args = {"-c", helper};
  spec.env = env;
  // Set after the entry's own variables, so an entry that defines the same names cannot change
  // what the helper sees.
  spec.env["CLAUDE_CODE_MCP_SERVER_NAME"] = serverName;
  spec.env["CLAUDE_CODE_MCP_SERVER_URL"] = serverURL;
  spec.workingDirectory = workingDirectory;
  spec.capturesRawStdout = true;
  spec.baseEnvironment = helperBase(services.processes.resolver.fallbackEnvironment());
  // The wait wakes on the exit itself; the poll interval only bounds how late a cancellation is noticed.
  const auto ran = OneShotCommand::run(spec, std::chrono::nanoseconds(timeout), kPollInterval,
                                       services.processes, services.clock, stop);
  if (!ran) {
    return Unexpected(failed("failed: could not start"));
  }
  const bool timedOut = ran->timedOut;
  const std::string& output = ran->output;
  const auto& ended = ran->termination;

  // Tested before the exit status, so a helper that ran too long is reported as a time-out and not
  // as a failed exit.
  if (timedOut) {
    return Unexpected(failed("timed out after " + std::to_string(timeout.count()) + " s"));
  }
  // Output printed before a failed exit is dropped. A helper that exits with 3 gives "failed: exit
  // 3"; without a termination record the number is -1.
  if (!ended || ended->status != 0 || ended->reason != Termination::Reason::exit) {
    return Unexpected(failed("failed: exit " + std::to_string(ended ? ended->status : -1)));
  }
  auto headers = parse(output);
  if (!headers) {
    return Unexpected(failed("did not return JSON"));
  }
  return std::move(*headers);
}

} // namespace torvik::HeadersHelper

#pragma once

#include "engine/MonitorOperations.h"
#include "model/ProbeResult.h"
#include "model/ServerConfig.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

/// The engine's default probe of one entry: answers at once for entries that cannot or need not
/// be started, expands the entry's variables, hands it to the stdio or HTTP probe, and masks the
/// secrets of the entry in the reason it gets back.
namespace torvik::ProbeServer {

/// Time limit of each stdio attempt.
inline constexpr std::chrono::seconds kStdioTimeout{20};
/// Reason of a stdio entry without a command.
inline constexpr std::string_view kNoCommandReason = "Not checked: no command or url in the config";
/// Head of the reason a server gets when its agent holds its sign-in.
inline constexpr std::string_view kSignedInByAgentHead =
    "Signed in by the agent: the agent holds this server's sign-in, so torvik can't check it (";

/// What the probe needs; made once at start-up.
struct Services {
  /// The environment variables are expanded from: the captured login-shell environment once it
  /// is there, else the process environment.
  std::function<TextMap()> environment;
  /// The home folder, for "~" in variables.
  Paths paths;
  /// Runs the stdio probe of an expanded entry within kStdioTimeout.
  ProbeOperation stdio;
  /// Runs the HTTP probe (streamable HTTP or HTTP+SSE) of an expanded entry.
  ProbeOperation http;
  /// True when the path names a file the user may execute.
  std::function<bool(const std::string& path)> isExecutableFile;
  /// The reason of an entry whose tool-filter helper is gone.
  std::function<std::string(const std::string& helperPath)> helperMissingReason;
};

/// Checks one entry. Never fails: every problem is a result with a one-line reason.
ProbeResult
probe(const ServerConfig& config, bool fetchTools, const Services& services, std::stop_token stop);

/// The reason for an entry without explicit credentials that asks for a sign-in: its agent holds
/// the sign-in. "Needs authentication (HTTP 401)" becomes the head followed by "HTTP 401)".
std::string signedInByAgentReason(std::string_view reason);

} // namespace torvik::ProbeServer

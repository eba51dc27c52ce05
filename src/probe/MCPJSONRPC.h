#pragma once

#include "model/MCPToolInfo.h"
#include "model/ProbeError.h"
#include "process/ProbeOutcome.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The client side of the MCP handshake: the messages every probe sends, the rules by which an
/// incoming message answers a request, the one-time protocol-version retry and the tool list.
/// Pure functions; nothing here writes to a pipe or a socket.
namespace torvik::MCPJSONRPC {

/// The protocol version every probe offers first.
inline constexpr std::string_view kFirstProtocolVersion = "2024-11-05";
/// Request id of `initialize` (also when it is sent a second time).
inline constexpr int64_t kInitializeID = 1;
/// Request id of `tools/list`.
inline constexpr int64_t kToolsListID = 2;

/// The version sent as the client's version: the project version the build was made from.
const std::string& clientVersion();

/// The `initialize` request with the given id and protocol version.
nlohmann::json initializeRequest(int64_t id, std::string_view protocolVersion);
/// The `tools/list` request with the given id.
nlohmann::json toolsListRequest(int64_t id);
/// The `notifications/initialized` notification that follows a successful `initialize`.
nlohmann::json initializedNotification();
/// A message as it is written on a stdio server's standard input: compact JSON and one line feed.
std::string line(const nlohmann::json& message);

/// True when the message is the answer to the request with the expected id.
bool isResponse(const nlohmann::json& message, int64_t expected);
/// The message of an error answer that carries no id or a null id.
std::optional<std::string> nullIDError(const nlohmann::json& message);
/// Checks the answer to `initialize`; the failure is handshakeRejected.
std::optional<ProbeError> validateInitializeResponse(const nlohmann::json& answer);
/// Another protocol version that a rejecting server names, to retry `initialize` once with.
std::optional<std::string> retryVersion(const nlohmann::json& answer, std::string_view sent);
/// The protocol version in force after a successful `initialize`.
std::string negotiatedVersion(const nlohmann::json& answer, std::string_view sent);
/// The tools of a `tools/list` answer; the failure is protocolError.
ProbeOutcome<std::vector<MCPToolInfo>> parseTools(const nlohmann::json& answer);

/// A readable rendering of any JSON value in which string values appear unchanged (unquoted).
std::string render(const nlohmann::json& value);

} // namespace torvik::MCPJSONRPC

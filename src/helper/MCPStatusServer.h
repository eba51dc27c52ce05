#pragma once

#include "platform/Date.h"
#include "status/AskBox.h"
#include "status/StatusLoad.h"
#include "status/TorvikStatus.h"

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// The MCP server side of torvik-mcp: JSON-RPC 2.0, one message per line, with the handshake,
/// the five status and ask tools, ping and empty resource and prompt lists. No batches, nothing
/// sent unasked; the only state is the client's name.
struct MCPStatusServer {
  /// The state of the client connection, shared by every copy of the server.
  class Session {
  public:
    /// The `clientInfo.name` of the latest `initialize`, if it gave one.
    std::optional<std::string> client;
  };

  /// The id of a request as the reply must echo it: the parsed value, and the received text of a
  /// number that the reader holds only as floating point.
  struct ReplyId {
    nlohmann::json value;
    std::optional<std::string> raw;
  };

  std::function<StatusLoad()> loadStatus;             ///< reads the status file afresh
  std::function<Date()> now;                          ///< the current time
  std::function<bool(const TorvikStatus&)> isRunning; ///< the application still runs
  std::string version;                                ///< announced in `initialize`
  std::filesystem::path askFolder;                    ///< where torvik_ask stores requests
  std::function<std::string()> newID;                 ///< a new request id
  /// The values of this process's secret variables (the agent's, which its servers inherit:
  /// `SecretMask::environmentSecrets`): the reason an answer repeats is masked with them and by
  /// shape, as torvik masks it.
  std::vector<std::string> environmentSecrets;
  std::shared_ptr<Session> session = std::make_shared<Session>();

  /// Protocol versions accepted, newest first; the first also answers any other.
  static constexpr std::array<std::string_view, 3> kSupportedVersions = {"2025-06-18", "2025-03-26",
                                                                         "2024-11-05"};
  /// The reply used when a reply cannot be serialized.
  static constexpr std::string_view kInternalError =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})";

  /// The reply line to one input line (without line feeds), or nothing for notifications and
  /// lines that are not requests. Never fails.
  std::optional<std::string> handle(std::string_view line) const;

  /// The reply to a request with a result.
  static std::string encode(nlohmann::json result, const ReplyId& id);
  /// The reply to a request with an error (id null for errors before the id is read).
  static std::string encodeError(int code, std::string_view message, const ReplyId& id);
  /// One reply object as compact JSON; the fixed internal error when it cannot be serialized.
  static std::string line(const nlohmann::json& reply);

  /// The text of one tool's answer, or nothing when the name is none of the five tools.
  std::optional<std::string> callTool(std::string_view name, const nlohmann::json& arguments) const;
  /// The body of torvik_ask: checks the request, refuses duplicates and stores it. Always a text.
  std::string ask(const nlohmann::json& arguments) const;
  /// The answer to the agent when the mailbox refused its request, with the true reason.
  std::string refusalText(AskBox::Refusal refusal) const;

  /// The five tool descriptions, in their fixed order.
  static const nlohmann::json& tools();
  /// The `instructions` text of `initialize`.
  static std::string_view instructions();

private:
  std::string initialize(const nlohmann::json& params, const ReplyId& id) const;
  std::string toolCallReply(const nlohmann::json& params, const ReplyId& id) const;
};

} // namespace torvik

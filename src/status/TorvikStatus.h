#pragma once

#include "platform/Date.h"
#include "status/AskRecord.h"
#include "status/Decoded.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// The records of status.json: what the application knows, as every other reader sees it.
/// Coded field by field: required keys present with their type, optional keys absent or null,
/// unknown keys ignored, no defaults, and one bad value refuses the whole document.
struct TorvikStatus {
  /// Totals over the listed (not hidden) servers, and the number of hidden ones.
  struct Counts {
    int64_t total = 0;
    int64_t broken = 0;
    int64_t slow = 0;
    int64_t needsSignIn = 0;
    int64_t differs = 0;
    int64_t checking = 0;
    int64_t fine = 0;
    int64_t paused = 0;
    int64_t selfManaged = 0;
    int64_t hidden = 0;
    std::optional<int64_t> needsAppOpen;
    std::optional<int64_t> lostInSession;
    std::optional<int64_t> notChecked;
    std::optional<int64_t> turnedOff;

    bool operator==(const Counts&) const = default;
    nlohmann::json toJson() const;
    static Decoded<Counts> fromJson(const nlohmann::json& value);
  };

  /// One declaration of a server in one agent's configuration.
  struct Source {
    std::string agent;
    std::string configPath;
    std::string transport;
    std::string target; ///< command line or URL, secrets masked
    std::vector<std::string> envNames;
    std::vector<std::string> headerNames;
    std::string state;
    std::optional<std::string> failure;
    bool differs = false;

    bool operator==(const Source&) const = default;
    nlohmann::json toJson() const;
    static Decoded<Source> fromJson(const nlohmann::json& value);
  };

  /// Calls of one tool in the usage window.
  struct ToolCalls {
    std::string name;
    int64_t calls = 0;
    std::optional<std::string> lastUsed; ///< local calendar day, "yyyy-MM-dd"

    bool operator==(const ToolCalls&) const = default;
    nlohmann::json toJson() const;
    static Decoded<ToolCalls> fromJson(const nlohmann::json& value);
  };

  /// One server name, merged over every agent that declares it.
  struct Server {
    std::string name;
    std::string state;
    std::string status;
    bool needsAttention = false;
    std::optional<std::string> reason;
    std::optional<std::string> nextStep;
    bool hidden = false;
    bool pinned = false;
    std::vector<std::string> transports;
    int64_t toolCount = 0;
    std::vector<std::string> tools;
    std::optional<Date> lastChecked;
    std::vector<std::string> agents;
    std::vector<std::string> configPaths;
    std::optional<std::string> differs;
    std::optional<std::string> differsOnPurpose;
    std::optional<std::string> note;
    std::optional<std::string> needsApp;
    std::optional<std::vector<std::string>> offIn;
    std::optional<std::map<std::string, std::vector<std::string>>> hiddenTools;
    std::optional<std::vector<ToolCalls>> toolCalls;
    std::vector<Source> sources;

    bool operator==(const Server&) const = default;
    nlohmann::json toJson() const;
    static Decoded<Server> fromJson(const nlohmann::json& value);
  };

  /// One row per agent that declares listed servers.
  struct AgentStatus {
    std::string name;
    int64_t serverCount = 0;
    int64_t problemCount = 0;
    int64_t fineCount = 0;
    std::optional<int64_t> brokenCount;
    std::optional<int64_t> offCount;

    bool operator==(const AgentStatus&) const = default;
    nlohmann::json toJson() const;
    static Decoded<AgentStatus> fromJson(const nlohmann::json& value);
  };

  int64_t schema = 1;
  Date generated;
  std::string appVersion;
  int32_t pid = 0;
  bool checking = false;
  bool firstCheckDone = false;
  int64_t checkEverySeconds = 0;
  std::string summary;
  Counts counts;
  std::vector<Server> servers;
  std::optional<std::vector<AgentStatus>> perAgent;
  std::optional<std::string> usageWindow;
  std::optional<std::vector<AskRecord>> asks;

  bool operator==(const TorvikStatus&) const = default;

  /// The JSON object of the document; unset optional fields are left out, never null.
  nlohmann::json toJson() const;
  /// Strict decoding of the whole document.
  static Decoded<TorvikStatus> fromJson(const nlohmann::json& value);

  /// The document as the application writes it: pretty-printed, keys sorted, "/" unescaped.
  std::string encoded() const;
  /// Strict parse and decode of the file's text.
  static Decoded<TorvikStatus> decode(std::string_view text);

  /// The shared encoder of the application's own JSON files (status, ask history, usage):
  /// pretty-printed with two spaces, keys sorted, slashes not escaped.
  static std::string prettyText(const nlohmann::json& value);
};

} // namespace torvik

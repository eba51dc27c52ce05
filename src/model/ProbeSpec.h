#pragma once

#include "model/Hashing.h"
#include "model/ServerConfig.h"
#include "model/TransportKind.h"
#include "platform/TextMap.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The launch spec of a server: two declarations with equal specs are probed once.
struct ProbeSpec {
  TransportKind transport = TransportKind::stdio;
  std::optional<std::string> command;
  std::vector<std::string> args;
  TextMap env;
  std::optional<std::string> projectPath;
  std::optional<std::string> url;
  TextMap headers;
  bool builtin = false;
  std::optional<std::string> headersHelper;

  /// The nine launch fields of a declaration.
  static ProbeSpec of(const ServerConfig& config) {
    return ProbeSpec{config.transport, config.command,     config.args,
                     config.env,       config.projectPath, config.url,
                     config.headers,   config.builtin,     config.headersHelper};
  }

  bool operator==(const ProbeSpec&) const = default;
  std::size_t hash() const {
    return hashing::all(static_cast<int>(transport), command, args, env, projectPath, url, headers, builtin,
                        headersHelper);
  }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ProbeSpec);

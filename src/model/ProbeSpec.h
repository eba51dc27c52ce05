#pragma once

#include "model/Hashing.h"
#include "model/ServerConfig.h"
#include "model/TransportKind.h"
#include "platform/TextMap.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// The launch spec of a server: two declarations with equal specs are probed once and share the
/// result.
struct ProbeSpec {
  TransportKind transport = TransportKind::stdio;
  /// No type named the transport. Such an entry's client may reach an older server over HTTP+SSE,
  /// one that declares `http` may not, so the same URL can read healthy for one and broken for the
  /// other: they are probed apart.
  bool transportInferred = false;
  std::optional<std::string> command;
  std::vector<std::string> args;
  TextMap env;
  std::optional<std::string> projectPath;
  std::optional<std::string> url;
  TextMap headers;
  bool builtin = false;
  std::optional<std::string> headersHelper;

  /// The launch fields of a declaration.
  static ProbeSpec of(const ServerConfig& config) {
    return ProbeSpec{config.transport, config.transportInferred, config.command, config.args,
                     config.env,       config.projectPath,       config.url,     config.headers,
                     config.builtin,   config.headersHelper};
  }

  bool operator==(const ProbeSpec&) const = default;
  std::size_t hash() const {
    return hashing::all(static_cast<int>(transport), transportInferred, command, args, env, projectPath, url,
                        headers, builtin, headersHelper);
  }
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ProbeSpec);

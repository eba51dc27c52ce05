#pragma once

#include "model/Hashing.h"
#include "model/ServerSource.h"
#include "model/TransportKind.h"
#include "platform/TextMap.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// One server entry as declared in one config file. Texts hold what the file declares;
/// variables are expanded only when a probe starts.
struct ServerConfig {
  std::string id;   ///< stable identity: "reg:…", "scan:…" or "yul:sidecar:…", ending in ":" + name
  std::string name; ///< the key of the entry
  ServerSource source;
  std::optional<std::string> projectPath; ///< project folder of a project-scoped entry
  TransportKind transport = TransportKind::stdio;
  /// No type named the transport: the entry's URL alone made it http.
  bool transportInferred = false;
  std::optional<std::string> command; ///< stdio only
  std::vector<std::string> args;
  TextMap env;
  std::optional<std::string> url; ///< http and sse only
  TextMap headers;                ///< http and sse only
  /// The agent's own app runs this server with secrets or a sign-in the file does not hold.
  bool builtin = false;
  std::optional<std::string> headersHelper; ///< shell command that prints headers (Claude Code)
  bool turnedOff = false;
  std::optional<std::string> filterFile;   ///< the hide file of an entry wrapped by the tool filter
  std::optional<std::string> filterHelper; ///< the helper program a wrapped entry starts
  bool commandWasList = false;             ///< the command was declared as a list

  /// The label, with the project folder's name in parentheses for a project-scoped entry.
  std::string displaySource() const;
  /// A copy whose headers are replaced.
  ServerConfig withHeaders(TextMap newHeaders) const;

  bool operator==(const ServerConfig&) const = default;
  std::size_t hash() const;
};

} // namespace torvik

TORVIK_HASHABLE(torvik::ServerConfig);

#pragma once

#include "model/ServerConfig.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"

#include <string>
#include <vector>

/// Fills in the ${...} variables of a server entry's launch fields from the environment, the
/// project folder and the home folder, and lists what it cannot fill in.
namespace torvik::ConfigVariables {

/// A configuration with its launch fields expanded.
struct Expanded {
  ServerConfig config; ///< only the source of the probe's launch spec
  /// Variables as written ("${NAME}"), without duplicates, in order of first occurrence.
  std::vector<std::string> unresolved;

  bool operator==(const Expanded&) const = default;
};

/// Expands command, arguments, URL and header values (unresolved ones are listed) and
/// environment values (unresolved ones stay as written and are not listed). The home folder is
/// the one of `paths`.
Expanded expand(const ServerConfig& config, const TextMap& environment, const Paths& paths);

/// The server's reason when variables stay unresolved (`unresolved` must not be empty).
std::string reason(const std::vector<std::string>& unresolved);

/// Expands one text; unresolved variables are written back and appended to `missing`.
std::string expandText(const std::string& text,
                       const TextMap& environment,
                       const std::optional<std::string>& projectPath,
                       const Paths& paths,
                       std::vector<std::string>& missing);

/// True for a non-empty name that begins with an underscore or a letter and goes on with
/// underscores, letters and numbers (in the Unicode sense).
bool isVariableName(std::string_view name);

} // namespace torvik::ConfigVariables

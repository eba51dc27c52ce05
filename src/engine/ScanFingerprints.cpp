/*
 * Reduces approvable scanned entries to one hash per config file. current and legacy share the
 * template fingerprints and differ in the line maker and hash they hand it. A change to the parts,
 * their order or the separators changes the hashes, and fingerprints stored earlier would then no
 * longer match.
 */
#include "engine/ScanFingerprints.h"

#include "discovery/ConfigDiscovery.h"
#include "engine/Sha256.h"
#include "model/TransportKind.h"
#include "usage/UsageCursor.h"

#include <algorithm>

namespace torvik::ScanFingerprints {

namespace {

constexpr std::string_view kUnitSeparator = "\x1f";
constexpr std::string_view kRecordSeparator = "\x1e";

// Name, transport, command, URL and headers helper, then the arguments: what both forms share.
std::vector<std::string> launchParts(const ServerConfig& config) {
  // A missing command, URL or helper still takes its place as an empty part, so a command can't be
  // read as a URL.
  std::vector<std::string> parts = {config.name, std::string(rawValue(config.transport)),
                                    config.command.value_or(""), config.url.value_or(""),
                                    config.headersHelper.value_or("")};
  parts.insert(parts.end(), config.args.begin(), config.args.end());
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      text += separator;
    }
    text += parts[i];
  }
  return text;
}

template <class Line, class Hash>
std::map<std::string, std::string>
fingerprints(const std::vector<ServerConfig>& configs, Line makeLine, Hash hash) {
  std::map<std::string, std::vector<std::string>> linesByPath;
  for (const auto& config : configs) {
    if (isApprovableEntry(config)) {
      linesByPath[config.source.path].push_back(makeLine(config));
    }
  }
  std::map<std::string, std::string> result;
  for (auto& [path, lines] : linesByPath) {
    // Sorting makes the hash independent of the order in which the file lists its servers.
    std::sort(lines.begin(), lines.end());
    result.emplace(path, hash(joined(lines, "\n")));
  }
  return result;
}

} // namespace

bool isScanned(const ServerConfig& config) {
  return config.id.starts_with("scan:");
}

bool isApprovable(const std::string& path) {
  return !ConfigDiscovery::claudeProjectFolder(path).has_value();
}

bool isApprovableEntry(const ServerConfig& config) {
  return isScanned(config) && isApprovable(config.source.path);
}

std::string line(const ServerConfig& config) {
  std::vector<std::string> parts = launchParts(config);
  // The separator is a part of its own, marking where arguments end and variables begin: an
  // argument "A=1" and a variable A with value 1 give different lines.
  parts.emplace_back(kRecordSeparator);
  for (const auto& [name, value] : config.env) { // a map: ascending by name
    parts.push_back(name + "=" + value);
  }
  parts.emplace_back(kRecordSeparator);
  for (const auto& header : config.headers) {
    parts.push_back(header.first); // names only: values are often credentials that rotate
  }
  return joined(parts, kUnitSeparator);
}

std::string legacyLine(const ServerConfig& config) {
  // Variables and header names are absent here, so a changed variable alters the current line but
  // not this one.
  return joined(launchParts(config), kUnitSeparator);
}

std::map<std::string, std::string> current(const std::vector<ServerConfig>& configs) {
  return fingerprints(configs, line, [](std::string_view text) { return Sha256::hex(Sha256::digest(text)); });
}

std::map<std::string, std::string> legacy(const std::vector<ServerConfig>& configs) {
  return fingerprints(configs, legacyLine, UsageCursor::stableHash);
}

} // namespace torvik::ScanFingerprints

#pragma once

#include "model/ServerConfig.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

/// Fingerprints of the launch setups declared in scanned config files, so that an approval of a
/// file is asked again when what it starts changes. Covers each server's name, transport,
/// command, URL, headers helper, arguments (in order), environment names and values, and header
/// names; not header values, project folders, formatting or the order of servers, variables and
/// headers in the file.
namespace torvik::ScanFingerprints {

/// A config found by the home-folder scan ("scan:" id); its file is its source path.
bool isScanned(const ServerConfig& config);
/// A scanned file whose approval the engine asks for: anything but a Claude Code project file
/// (".mcp.json"), which Claude Code approves itself.
bool isApprovable(const std::string& path);
/// A scanned config of an approvable file.
bool isApprovableEntry(const ServerConfig& config);

/// Path to fingerprint (the SHA-256 of the file's sorted lines as 64 lower-case hex digits) of every
/// approvable file that has at least one scanned entry among the configs.
std::map<std::string, std::string> current(const std::vector<ServerConfig>& configs);
/// The earlier form of the same (the usage cursors' stable text hash: 64-bit FNV-1a, hex without
/// leading zeros), kept only to upgrade stored fingerprints once.
std::map<std::string, std::string> legacy(const std::vector<ServerConfig>& configs);

/// One entry's line of the current form (parts joined by U+001F).
std::string line(const ServerConfig& config);
/// One entry's line of the legacy form.
std::string legacyLine(const ServerConfig& config);

} // namespace torvik::ScanFingerprints

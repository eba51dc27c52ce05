#pragma once

#include "discovery/AgentRegistry.h"
#include "discovery/ParsedFileCache.h"
#include "model/DiscoveredEntry.h"
#include "model/ServerConfig.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Turns everything the agents on this computer declare into one sorted list of server configs
/// with stable ids: the catalogue's files with their parked entries, Claude Code's approvals and
/// deny list, and the files found by the bounded scan of the home folder. Pure functions; the
/// only state is the parsed-file cache the caller passes in. Nothing here fails: what cannot be
/// read simply contributes nothing.
namespace torvik::ConfigDiscovery {

/// Says whether a path is an existing folder.
using FolderTest = std::function<bool(const std::string&)>;

/// Everything one pass reads from.
struct Inputs {
  std::vector<KnownAgent> registry; ///< catalogue rows, in catalogue order
  std::vector<std::string> scanRoots;
  /// When given, these files are read instead of walking `scanRoots`.
  std::optional<std::vector<std::string>> knownScanFiles;
  FolderTest folderExists; ///< project folders that fail it are dropped; empty: isExistingFolder
  std::optional<std::filesystem::path> parkedDirectory; ///< entries parked outside agents' files
  std::optional<std::filesystem::path> filterDirectory; ///< the tool filter's hide files
  std::filesystem::path home; ///< the home folder ("~" and the labels of scanned files)
  /// Where the catalogue's application folders are (XDG_CONFIG_HOME); empty: ~/.config. Where it
  /// lies elsewhere, a scanned file in such a folder under ~/.config still belongs to its agent.
  std::filesystem::path configHome;
};

/// One full or quick pass over the given inputs; sorted by name, then label.
std::vector<ServerConfig> discover(const Inputs& inputs, ParsedFileCache& cache);

/// The full pass of this home: the catalogue, the default scan roots, the parked and filter
/// folders of the data folder.
std::vector<ServerConfig> discover(const Paths& paths, ParsedFileCache& cache);

/// The quick pass: as `discover(paths)`, but the given scanned files are re-read instead of
/// walking the scan roots.
std::vector<ServerConfig>
discover(const Paths& paths, const std::vector<std::string>& knownScanFiles, ParsedFileCache& cache);

/// The distinct source paths of the configs found by the scan ("scan:" ids), sorted.
std::vector<std::string> scanFiles(const std::vector<ServerConfig>& configs);

/// One raw entry as a config, or nothing when it cannot be a server (an http or sse entry
/// without an endpoint). Unwraps an entry that the tool filter wraps when a filter folder is
/// given and the entry is a catalogue entry of an agent the filter supports.
std::optional<ServerConfig> parseEntry(const std::string& name,
                                       const RawEntry& entry,
                                       const ServerSource& source,
                                       const std::optional<std::string>& projectPath,
                                       const std::string& idPrefix,
                                       const std::optional<std::filesystem::path>& filterDirectory);

/// The values of an "env" or "headers" map as texts; anything but a map gives an empty map.
TextMap stringifyEnv(const nlohmann::json& value);

/// The agent label of a scanned file: "Code" for a Claude Code project file; inside a catalogue
/// agent's folder "<agent> · " and the file's name without its extension where it lies in that
/// folder itself, the derived label (its folder's name) where it lies further down; else the
/// scanner's derived label. An agent's folder in the config home counts under ~/.config too.
std::string label(const std::string& scannedPath,
                  const std::string& derived,
                  const std::vector<KnownAgent>& registry,
                  const std::filesystem::path& home,
                  const std::filesystem::path& configHome = {});

/// The containing folder of a Claude Code project file (".mcp.json"); nothing for other files.
std::optional<std::string> claudeProjectFolder(const std::string& scannedPath);

/// The entries whose project folder still exists (or that have none), order kept.
std::vector<DiscoveredEntry> droppingStaleProjects(std::vector<DiscoveredEntry> entries,
                                                   const FolderTest& folderExists);

/// True when the path, a leading "~" expanded to the home folder, is an existing folder.
bool isExistingFolder(const std::string& path, const Paths& paths);

/// The canonical form under which a catalogue file and the same file found by the scan meet:
/// links resolved, no "." or ".." parts.
std::string resolvedPath(const std::string& path);

/// Sorts configs by name (the user's locale, ignoring case), then by label (code point order
/// after canonical composition); equal ones keep their order.
void sortConfigs(std::vector<ServerConfig>& configs);

} // namespace torvik::ConfigDiscovery

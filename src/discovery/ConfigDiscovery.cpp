#include "discovery/ConfigDiscovery.h"

#include "discovery/ClaudeProjectApproval.h"
#include "discovery/ConfigDiscoveryInternal.h"
#include "discovery/ConfigScanner.h"
#include "discovery/ParkedEntries.h"
#include "discovery/ParkedStore.h"
#include "discovery/ParsedFileCache.h"
#include "discovery/ServerSwitch.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace torvik::ConfigDiscovery {

namespace {

using Approvals = std::map<std::string, ClaudeProjectApproval>;

constexpr int kScanDepth = 2;

std::optional<std::string> readBytes(const std::string& path) {
  FileIO::ReadOptions options;
  options.maxBytes = static_cast<std::size_t>(ParsedFileCache::kMaxFileBytes);
  auto bytes = FileIO::readRegularFile(path, options);
  return bytes ? std::optional<std::string>(std::move(bytes).value()) : std::nullopt;
}

std::optional<std::string> readText(const std::string& path) {
  std::optional<std::string> text = readBytes(path);
  if (!text || !Unicode::isValidUTF8(*text)) {
    return std::nullopt;
  }
  return text;
}

ConfigShape::Entries readCatalogueFile(const KnownAgent& agent) {
  if (agent.shape.readsData()) {
    const std::optional<std::string> bytes = readBytes(agent.path);
    return bytes ? agent.shape.parseData(*bytes) : std::nullopt;
  }
  const std::optional<std::string> text = readText(agent.path);
  return text ? agent.shape.parse(*text) : std::nullopt;
}

std::string idPrefix(std::string_view scheme, const std::string& where, const DiscoveredEntry& entry) {
  std::string prefix(scheme);
  prefix += where;
  prefix += ':';
  if (entry.projectPath) {
    prefix += "proj:" + *entry.projectPath;
  } else {
    prefix += "global";
  }
  return prefix;
}

// The entries of a catalogue file, with those the application parked outside it when the user
// turned them off. For an agent whose switch parks them, the agent's own key decides which
// declaration of a name counts (ParkedEntries); the file gave nothing when `file` is empty.
std::vector<DiscoveredEntry> withParked(const KnownAgent& agent,
                                        const ConfigShape::Entries& file,
                                        const std::optional<std::filesystem::path>& parkedDirectory) {
  const std::optional<SwitchMechanism> mechanism = ServerSwitch::mechanism(agent.label, "reg:", false);
  if (!mechanism || mechanism->kind() != SwitchMechanism::Kind::parkOutside) {
    return file.value_or(std::vector<DiscoveredEntry>{});
  }
  const std::map<std::string, std::string> parked =
      parkedDirectory ? ParkedStore::entries(agent.label, agent.path, *parkedDirectory)
                      : std::map<std::string, std::string>{};
  return ParkedEntries::merged(file, parked, mechanism->key());
}

void append(std::vector<ServerConfig>& configs,
            const std::vector<DiscoveredEntry>& entries,
            std::string_view scheme,
            const ServerSource& source,
            const std::optional<std::filesystem::path>& filterDirectory) {
  for (const DiscoveredEntry& entry : entries) {
    if (auto config = parseEntry(entry.name, entry.entry, source, entry.projectPath,
                                 idPrefix(scheme, scheme == "reg:" ? source.label : source.path, entry),
                                 filterDirectory)) {
      configs.push_back(std::move(*config));
    }
  }
}

struct ClaudeSettings {
  Approvals approvals;
  std::optional<nlohmann::json> userSettings;
  std::set<std::string> deniedNames;
};

ClaudeSettings claudeSettings(const std::vector<KnownAgent>& registry, ParsedFileCache& cache) {
  ClaudeSettings settings;
  const auto code = std::find_if(registry.begin(), registry.end(),
                                 [](const KnownAgent& agent) { return agent.label == "Code"; });
  if (code == registry.end()) {
    return settings;
  }
  settings.approvals =
      cache
          .value<Approvals>(code->path, "approvals",
                            [&]() -> std::optional<Approvals> {
                              const std::optional<std::string> text = readText(code->path);
                              return text ? std::optional<Approvals>(ClaudeProjectApproval::projects(*text))
                                          : std::nullopt;
                            })
          .value_or(Approvals{});
  const std::string userFile =
      (std::filesystem::path(code->path).parent_path() / ".claude/settings.json").string();
  if (const std::optional<std::string> text = readText(userFile)) {
    // Claude Code reads its settings file as strict JSON and ignores one with comments or
    // trailing commas: neither its project approvals nor its deny list count then.
    settings.userSettings = ServerSwitch::claudeSettings(*text);
    settings.deniedNames = ServerSwitch::deniedNames(*text);
  }
  return settings;
}

// One server name declared twice in one file (under "mcpServers" and "_torvik_disabled", or
// under "mcpServers" and "servers") would give two configs with one id, and whatever keys by id
// would lose one or break. The first declaration in the order the file's reader gives wins:
// the live table before the in-file off store, the specific keys before the generic ones.
void keepFirstOfEachID(std::vector<ServerConfig>& configs) {
  std::unordered_set<std::string> seen;
  std::erase_if(configs, [&](const ServerConfig& config) { return !seen.insert(config.id).second; });
}

} // namespace

std::vector<ServerConfig> discover(const Inputs& inputs, ParsedFileCache& cache) {
  const Paths paths(inputs.home);
  const FolderTest folderExists =
      inputs.folderExists ? inputs.folderExists
                          : [&paths](const std::string& path) { return isExistingFolder(path, paths); };
  std::vector<ServerConfig> configs;
  std::set<std::string> filesRead;

  // Catalogue pass.
  for (const KnownAgent& agent : inputs.registry) {
    const ConfigShape::Entries fileEntries = cache.value<std::vector<DiscoveredEntry>>(
        agent.path, "registry", [&] { return readCatalogueFile(agent); });
    std::vector<DiscoveredEntry> entries = withParked(agent, fileEntries, inputs.parkedDirectory);
    if (!fileEntries && entries.empty()) {
      continue; // not remembered: the scan may still report the same file
    }
    entries = droppingStaleProjects(std::move(entries), folderExists);
    filesRead.insert(resolvedPath(agent.path));
    append(configs, entries, "reg:", ServerSource{agent.label, agent.path}, inputs.filterDirectory);
  }

  const ClaudeSettings claude = claudeSettings(inputs.registry, cache);

  // Scan pass.
  const std::vector<ScannedConfig> scanned = inputs.knownScanFiles
                                                 ? ConfigScanner::scan(*inputs.knownScanFiles, cache)
                                                 : ConfigScanner::scan(inputs.scanRoots, kScanDepth, cache);
  std::optional<std::vector<detail::AgentFolder>> folders; // resolved on first need
  for (const ScannedConfig& file : scanned) {
    if (!filesRead.insert(file.path).second) {
      continue;
    }
    const std::optional<std::string> project = claudeProjectFolder(file.path);
    if (!project && !folders) {
      folders = detail::agentFolders(inputs.registry, inputs.home, inputs.configHome);
    }
    const std::string label = project ? "Code" : detail::labelIn(file.path, file.label, *folders);
    std::vector<DiscoveredEntry> entries = droppingStaleProjects(file.entries, folderExists);
    if (project) {
      const ClaudeProjectApproval approval =
          ClaudeProjectApproval::forFolder(*project, claude.approvals, claude.userSettings);
      std::erase_if(entries, [&](const DiscoveredEntry& entry) { return !approval.runs(entry.name); });
    }
    append(configs, entries, "scan:", ServerSource{label, file.path}, std::nullopt);
  }

  keepFirstOfEachID(configs);

  // Deny list of Claude Code's user settings.
  if (!claude.deniedNames.empty()) {
    for (ServerConfig& config : configs) {
      if (config.source.label == "Code" && claude.deniedNames.contains(config.name)) {
        config.turnedOff = true;
      }
    }
  }

  sortConfigs(configs);
  return configs;
}

std::vector<ServerConfig> discover(const Paths& paths, ParsedFileCache& cache) {
  Inputs inputs;
  inputs.registry = AgentRegistry::known(paths);
  inputs.scanRoots = ConfigScanner::defaultRoots(paths);
  inputs.parkedDirectory = paths.parkedDir();
  inputs.filterDirectory = paths.filterDir();
  inputs.home = paths.home();
  inputs.configHome = paths.configHome();
  return discover(inputs, cache);
}

std::vector<ServerConfig>
discover(const Paths& paths, const std::vector<std::string>& knownScanFiles, ParsedFileCache& cache) {
  Inputs inputs;
  inputs.registry = AgentRegistry::known(paths);
  inputs.knownScanFiles = knownScanFiles;
  inputs.parkedDirectory = paths.parkedDir();
  inputs.filterDirectory = paths.filterDir();
  inputs.home = paths.home();
  inputs.configHome = paths.configHome();
  return discover(inputs, cache);
}

} // namespace torvik::ConfigDiscovery

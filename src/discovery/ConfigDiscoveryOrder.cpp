// Labels of scanned files, folder tests and the order of the final list.
#include "discovery/ConfigDiscovery.h"
#include "discovery/ConfigDiscoveryInternal.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace torvik::ConfigDiscovery {

namespace {

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Code point order after canonical composition; UTF-8 byte order is code point order.
bool plainLess(const std::string& a, const std::string& b) {
  if (isASCII(a) && isASCII(b)) {
    return a < b;
  }
  return Unicode::nfc(a) < Unicode::nfc(b);
}

int compareNames(const std::string& a, const std::string& b) {
  return Unicode::localizedCaseInsensitiveCompare(a, b);
}

// What tells a scanned file apart from the agent's own: a file right in the agent's folder by its
// name (the folder's name would only repeat the agent's), one further down by its folder's name.
std::string detailIn(const std::string& inAgentFolder, const std::string& derived) {
  if (inAgentFolder.find('/') != std::string::npos) {
    return derived;
  }
  std::string stem = std::filesystem::path(inAgentFolder).stem().string();
  if (!stem.empty() && stem.front() == '.') {
    stem.erase(0, 1);
  }
  return stem.empty() ? derived : stem;
}

std::string trimmedSlashes(std::string text) {
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

} // namespace

std::string resolvedPath(const std::string& path) {
  if (path.empty()) {
    return path;
  }
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    std::string text(resolved);
    std::free(resolved);
    return text;
  }
  // A missing file: resolve the folders that exist and append the rest, standardised.
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  const std::filesystem::path parent = normal.parent_path();
  if (normal.filename().empty() || parent == normal) {
    return trimmedSlashes(normal.string());
  }
  return trimmedSlashes((std::filesystem::path(resolvedPath(parent.string())) / normal.filename()).string());
}

std::optional<std::string> claudeProjectFolder(const std::string& scannedPath) {
  const std::filesystem::path path(scannedPath);
  if (path.filename() != ".mcp.json") {
    return std::nullopt;
  }
  return path.parent_path().string();
}

namespace detail {

std::vector<AgentFolder> agentFolders(const std::vector<KnownAgent>& registry,
                                      const std::filesystem::path& home,
                                      const std::filesystem::path& configHome) {
  // Scanned paths are canonical, so the agents' folders are compared in the same form.
  const std::string homeFolder = resolvedPath(home.string());
  std::vector<AgentFolder> folders;
  for (const KnownAgent& agent : registry) {
    std::string folder = resolvedPath(std::filesystem::path(agent.path).parent_path().string());
    if (folder != homeFolder) {
      folders.push_back({agent.label, std::move(folder)});
    }
  }
  // With XDG_CONFIG_HOME elsewhere, the scan still walks ~/.config, where the same applications
  // keep their folders by default: VS Code's "Code/User" there is VS Code's, not an agent "User".
  const std::filesystem::path defaultHome = home / ".config";
  if (configHome.empty() || resolvedPath(configHome.string()) == resolvedPath(defaultHome.string())) {
    return folders;
  }
  for (const KnownAgent& agent : registry) {
    const std::filesystem::path inConfigHome =
        std::filesystem::path(agent.path).parent_path().lexically_relative(configHome);
    if (!inConfigHome.empty() && *inConfigHome.begin() != "..") {
      folders.push_back({agent.label, resolvedPath((defaultHome / inConfigHome).string())});
    }
  }
  return folders;
}

std::string
labelIn(const std::string& scannedPath, const std::string& derived, const std::vector<AgentFolder>& folders) {
  if (claudeProjectFolder(scannedPath)) {
    return "Code";
  }
  for (const AgentFolder& agent : folders) {
    const std::string& folder = agent.folder;
    if (scannedPath.size() > folder.size() && scannedPath.compare(0, folder.size(), folder) == 0 &&
        scannedPath[folder.size()] == '/') {
      return agent.label + " \u00b7 " + detailIn(scannedPath.substr(folder.size() + 1), derived);
    }
  }
  return derived;
}

} // namespace detail

std::string label(const std::string& scannedPath,
                  const std::string& derived,
                  const std::vector<KnownAgent>& registry,
                  const std::filesystem::path& home,
                  const std::filesystem::path& configHome) {
  return detail::labelIn(scannedPath, derived, detail::agentFolders(registry, home, configHome));
}

std::vector<DiscoveredEntry> droppingStaleProjects(std::vector<DiscoveredEntry> entries,
                                                   const FolderTest& folderExists) {
  std::erase_if(entries, [&](const DiscoveredEntry& entry) {
    return entry.projectPath && !entry.projectPath->empty() && !folderExists(*entry.projectPath);
  });
  return entries;
}

bool isExistingFolder(const std::string& path, const Paths& paths) {
  const std::string expanded = paths.expandTilde(path);
  struct stat info {};
  return !expanded.empty() && ::stat(expanded.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> scanFiles(const std::vector<ServerConfig>& configs) {
  std::vector<std::string> paths;
  for (const ServerConfig& config : configs) {
    if (config.id.compare(0, 5, "scan:") == 0) {
      paths.push_back(config.source.path);
    }
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

void sortConfigs(std::vector<ServerConfig>& configs) {
  std::stable_sort(configs.begin(), configs.end(), [](const ServerConfig& a, const ServerConfig& b) {
    if (const int byName = compareNames(a.name, b.name); byName != 0) {
      return byName < 0;
    }
    return plainLess(a.source.label, b.source.label);
  });
}

} // namespace torvik::ConfigDiscovery

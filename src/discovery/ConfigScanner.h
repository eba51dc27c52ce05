#pragma once

#include "discovery/ConfigShape.h"
#include "discovery/ParsedFileCache.h"
#include "discovery/ScannedConfig.h"
#include "platform/Paths.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Finds MCP config files that no agent registers (project files such as ".mcp.json", settings
/// of tools that keep an "mcpServers" table) by a bounded walk of a few folders of the home
/// folder. Never follows symbolic links, never opens anything but regular files, and keeps each
/// file's outcome in the parsed-file cache until the file changes.
namespace torvik::ConfigScanner {

/// Candidates larger than this are skipped; a file of exactly this size is read.
inline constexpr std::uintmax_t kMaxFileBytes = 1'000'000;
/// The cache kind of scanned files.
inline constexpr std::string_view kCacheKind = "scan";
/// A file that is MiniMax's own state, never a config to report.
inline constexpr std::string_view kExcludedSuffix = "/.minimax/mcp/mcp.json";

inline constexpr std::array<std::string_view, 5> candidateExtensions = {"json", "jsonc", "toml", "yaml",
                                                                        "yml"};
inline constexpr std::array<std::string_view, 17> excludedDirs = {
    "node_modules",    "caches",  "cache",    ".git",      "logs",   "log",
    "backups",         "backup",  "vendor",   "dist",      "build",  "snapshots",
    "state-snapshots", "archive", "archived", "_archived", "history"};
inline constexpr std::array<std::string_view, 10> protectedTopDirs = {
    "addressbook", "callhistorydb", "callhistorytransactions",
    "knowledge",   "mobilesync",    "facetime",
    "clouddocs",   "fileprovider",  "dock",
    "accounts"};
inline constexpr std::array<std::string_view, 10> skippedHomeDotDirs = {
    ".cache", ".npm", ".vscode", ".docker", ".rustup", ".pnpm-store", ".gradle", ".m2", ".nvm", ".bun"};
inline constexpr std::array<std::string_view, 7> mcpFileNames = {
    "mcp.json",        ".mcp.json",     "mcp.jsonc",     "mcp_config.json",
    "mcp-config.json", "opencode.json", "opencode.jsonc"};
/// Byte strings of which a candidate not named like an MCP file must hold one (case-sensitive).
inline constexpr std::array<std::string_view, 3> serverKeys = {"mcpServers", "mcp_servers", "extensions"};

/// The folders a full scan walks: ~/.config, the application-support folder (which is ~/.config
/// on Linux) and the home folder's hidden entries except the skipped ones and links.
std::vector<std::string> defaultRoots(const Paths& paths);

/// Walks every root to `maxDepth` levels below it and reads every candidate found. One result
/// per canonical path, sorted by path.
std::vector<ScannedConfig> scan(const std::vector<std::string>& roots, int maxDepth, ParsedFileCache& cache);

/// Reads exactly the given files (no walk); links are skipped. One result per canonical path,
/// sorted by path.
std::vector<ScannedConfig> scan(const std::vector<std::string>& files, ParsedFileCache& cache);

/// The shapes tried on a file of that name, in order.
std::vector<ConfigShape> scanShapes(std::string_view fileName);

/// One candidate file: nothing unless it has a candidate extension, is a regular file of at most
/// 1,000,000 bytes and one of the shapes finds a server with an endpoint in it.
std::optional<ScannedConfig> read(const std::string& path, ParsedFileCache& cache);

/// True when the item itself (not followed) is a symbolic link; false when it cannot be read.
bool isSymlink(const std::string& path);

/// The hidden entries of the home folder that the scan walks, in listing order.
std::vector<std::string> homeDotDirs(const Paths& paths);

} // namespace torvik::ConfigScanner

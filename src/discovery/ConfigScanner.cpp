#include "discovery/ConfigScanner.h"

#include "discovery/ParsedFileCache.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::ConfigScanner {

namespace {

using Results = std::map<std::string, ScannedConfig>;

template <std::size_t N> bool contains(const std::array<std::string_view, N>& table, std::string_view text) {
  return std::find(table.begin(), table.end(), text) != table.end();
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Folder and file names are compared in lower case; most are ASCII, which needs no ICU.
std::string lowerName(std::string_view name) {
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
  }
  return Unicode::lowercased(name);
}

std::string_view lastComponent(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The text after the last "." of the file name; a name that only begins with "." has none.
std::string_view extensionOf(std::string_view fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : fileName.substr(dot + 1);
}

std::optional<std::string> canonicalPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) {
    return std::nullopt;
  }
  return std::string(resolved);
}

// The label is the folder that holds the file as it was found, not where a link leads.
std::string derivedLabel(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  folder = lastComponent(folder);
  if (startsWith(folder, ".")) {
    folder.remove_prefix(1);
  }
  return std::string(folder);
}

bool holdsServerKey(std::string_view bytes) {
  return std::any_of(serverKeys.begin(), serverKeys.end(),
                     [&](std::string_view key) { return bytes.find(key) != std::string_view::npos; });
}

std::optional<ScannedConfig> parseCandidate(const std::string& path) {
  FileIO::ReadOptions options;
  options.maxBytes = kMaxFileBytes;
  options.followLinks = false;
  const auto bytes = FileIO::readRegularFile(path, options);
  if (!bytes) {
    return std::nullopt;
  }
  const std::string_view name = lastComponent(path);
  // A cheap byte search rejects most files before any decoding or parsing.
  if (!contains(mcpFileNames, lowerName(name)) && !holdsServerKey(*bytes)) {
    return std::nullopt;
  }
  if (!Unicode::isValidUTF8(*bytes)) {
    return std::nullopt;
  }
  for (const ConfigShape& shape : scanShapes(name)) {
    ConfigShape::Entries entries = shape.parse(*bytes);
    if (!entries || std::none_of(entries->begin(), entries->end(),
                                 [](const DiscoveredEntry& entry) { return entry.hasEndpoint(); })) {
      continue;
    }
    std::optional<std::string> canonical = canonicalPath(path);
    if (!canonical) {
      return std::nullopt;
    }
    return ScannedConfig{std::move(*canonical), derivedLabel(path), std::move(*entries)};
  }
  return std::nullopt;
}

void keep(Results& results, std::optional<ScannedConfig> found) {
  if (found) {
    std::string key = found->path;
    results.insert_or_assign(std::move(key), std::move(*found));
  }
}

bool skipsFolder(std::string_view name, int depth) {
  const std::string lower = lowerName(name);
  if (contains(excludedDirs, lower)) {
    return true;
  }
  for (std::string_view prefix : {"_archive", "archived", "backup", "snapshot"}) {
    if (startsWith(lower, prefix)) {
      return true;
    }
  }
  // Hidden folders are entered only directly below a root.
  if (startsWith(name, ".") && depth >= 1) {
    return true;
  }
  return depth == 0 && (contains(protectedTopDirs, lower) || startsWith(lower, "com.apple."));
}

// Walks the folder open at `fd`. Every open uses O_NOFOLLOW, so a link swapped in after the
// listing is not followed either.
void walk(
    UniqueFd fd, const std::string& path, int depth, int maxDepth, ParsedFileCache& cache, Results& results) {
  DIR* folder = ::fdopendir(fd.get());
  if (folder == nullptr) {
    return;
  }
  fd.release(); // the listing owns it now
  while (const dirent* item = ::readdir(folder)) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    unsigned char type = item->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(folder), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        continue; // gone since it was listed
      }
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_LNK) {
      continue;
    }
    std::string child = path;
    child.push_back('/');
    child.append(name);
    if (type == DT_DIR) {
      if (skipsFolder(name, depth) || depth >= maxDepth) {
        continue;
      }
      UniqueFd childFd(::openat(::dirfd(folder), item->d_name,
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
      if (childFd.valid()) {
        walk(std::move(childFd), child, depth + 1, maxDepth, cache, results);
      }
      continue;
    }
    // Anything else is looked at as a file; read() opens only regular files.
    keep(results, read(child, cache));
  }
  ::closedir(folder);
}

std::vector<ScannedConfig> values(Results results) {
  std::vector<ScannedConfig> list;
  list.reserve(results.size());
  for (auto& [path, config] : results) {
    list.push_back(std::move(config));
  }
  return list;
}

} // namespace

std::vector<std::string> homeDotDirs(const Paths& paths) {
  std::vector<std::string> found;
  const std::string home = paths.home().string();
  DIR* folder = ::opendir(home.c_str());
  if (folder == nullptr) {
    return found;
  }
  while (const dirent* item = ::readdir(folder)) {
    const std::string_view name = item->d_name;
    if (!startsWith(name, ".") || name == "." || name == ".." || name == ".Trash" ||
        contains(skippedHomeDotDirs, lowerName(name))) {
      continue;
    }
    std::string path = (paths.home() / std::string(name)).string();
    if (item->d_type == DT_LNK || (item->d_type == DT_UNKNOWN && isSymlink(path))) {
      continue;
    }
    found.push_back(std::move(path));
  }
  ::closedir(folder);
  return found;
}

std::vector<std::string> defaultRoots(const Paths& paths) {
  std::vector<std::string> roots = {(paths.home() / ".config").string(),
                                    paths.resolveHomeRelative("Library/Application Support").string()};
  for (std::string& dotDir : homeDotDirs(paths)) {
    roots.push_back(std::move(dotDir));
  }
  // On Linux the application-support folder is the config home, by default ~/.config, which is
  // also a hidden entry of the home folder: walk each folder once.
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  for (std::string& root : roots) {
    if (seen.insert(root).second) {
      distinct.push_back(std::move(root));
    }
  }
  return distinct;
}

std::vector<ConfigShape> scanShapes(std::string_view fileName) {
  std::vector<ConfigShape> shapes(ConfigShape::all.begin(), ConfigShape::all.end());
  if (!contains(mcpFileNames, lowerName(fileName))) {
    // Files not named like MCP configs: the generic "servers" and "mcp" keys mean too many
    // other things to be read as servers.
    std::replace(shapes.begin(), shapes.end(), ConfigShape::json, ConfigShape::jsonMCPServersOnly);
  }
  return shapes;
}

bool isSymlink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<ScannedConfig> read(const std::string& path, ParsedFileCache& cache) {
  const std::string_view name = lastComponent(path);
  if (!contains(candidateExtensions, lowerName(extensionOf(name))) || endsWith(path, kExcludedSuffix)) {
    return std::nullopt;
  }
  struct stat info {};
  // Links, folders, FIFOs and devices are never opened: a FIFO would block the read.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
    return std::nullopt;
  }
  // The item is a regular file, not a link: its own attributes are the stamp of what is read.
  return cache.value<ScannedConfig>(path, kCacheKind, FileStamp::of(info),
                                    [&] { return parseCandidate(path); });
}

std::vector<ScannedConfig> scan(const std::vector<std::string>& roots, int maxDepth, ParsedFileCache& cache) {
  Results results;
  std::set<std::string> walked;
  for (std::string root : roots) {
    while (root.size() > 1 && root.back() == '/') {
      root.pop_back();
    }
    if (!walked.insert(root).second) {
      continue; // the same folder twice gives the same files
    }
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.valid()) {
      walk(std::move(fd), root, 0, maxDepth, cache, results);
    }
  }
  return values(std::move(results));
}

std::vector<ScannedConfig> scan(const std::vector<std::string>& files, ParsedFileCache& cache) {
  Results results;
  for (const std::string& path : files) {
    keep(results, read(path, cache)); // read() refuses links, like anything that is not a regular file
  }
  return values(std::move(results));
}

} // namespace torvik::ConfigScanner

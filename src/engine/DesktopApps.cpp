/*
 * Lists installed programs from the .desktop entries below a set of folders and answers lookups by
 * path, folder or id. The lookups go through catalog(), which compares the stored folder stamp
 * with a new one and calls read() only when they differ. read() walks the folders in precedence
 * order, parses each entry, resolves its program to a real file and drops it when installFolder()
 * finds no folder of its own. A stored Catalog is const and shared, so callers use it without the
 * mutex, which guards only the pointer.
 */
#include "engine/DesktopApps.h"

#include "engine/DesktopEntry.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace torvik {

namespace fs = std::filesystem;

struct DesktopApps::Catalog {
  std::vector<std::pair<std::string, int64_t>> stamp; ///< every folder read, with its change time
  std::vector<DesktopApp> apps;
};

namespace {

// Desktop entries are a few KiB; a larger file is not one.
constexpr std::size_t kMaxEntryBytes = 256 * 1024;

// Every folder below the roots (the roots included) with the time it last changed in
// nanoseconds and the number of its entries (a change within one tick of a coarse clock still
// shows); a missing root stamps as -1.
std::vector<std::pair<std::string, int64_t>> folderStamp(const std::vector<fs::path>& roots) {
  std::vector<std::pair<std::string, int64_t>> stamp;
  const auto changed = [](const fs::path& folder) -> int64_t {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      return -1;
    }
    return info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec;
  };
  for (const auto& root : roots) {
    const int64_t rootChanged = changed(root);
    stamp.emplace_back(root.string(), rootChanged);
    if (rootChanged < 0) {
      continue;
    }
    std::error_code error;
    int64_t entries = 0;
    // The walk does not descend into linked folders, but is_directory() and stat() follow links,
    // so a linked folder gets a stamp while its contents get none.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
      ++entries;
      if (it->is_directory(error)) {
        stamp.emplace_back(it->path().string(), changed(it->path()));
      }
    }
    stamp.emplace_back(root.string() + "#entries", entries);
  }
  return stamp;
}

// The desktop file id of an entry below an applications folder: the relative path with "/"
// turned into "-", without ".desktop".
std::string desktopID(const fs::path& root, const fs::path& file) {
  // Below /usr/share/applications, kde/foo.desktop becomes kde-foo. The name must end in .desktop,
  // which read() checks first, or the resize would cut other characters.
  std::string id = file.lexically_relative(root).string();
  std::replace(id.begin(), id.end(), '/', '-');
  id.resize(id.size() - std::string_view(".desktop").size());
  return id;
}

// Any folder above home counts as shared too: with home /var/home/user, both /var and /var/home
// do. The added slash keeps /var/ho from matching. An empty home leaves just the fixed list.
bool isGenericFolder(std::string_view folder, std::string_view home) {
  static const std::set<std::string, std::less<>> shared = {
      "/",          "/usr",     "/usr/local", "/usr/local/share", "/usr/local/lib", "/opt",
      "/usr/share", "/usr/lib", "/usr/lib32", "/usr/lib64",       "/usr/libexec",   "/usr/games",
      "/snap",      "/app",     "/var/lib",   "/var/lib/flatpak", "/tmp",           "/home"};
  if (shared.contains(folder)) {
    return true;
  }
  if (home.empty()) {
    return false;
  }
  const std::string base(home);
  return folder == base || folder == base + "/.local" || folder == base + "/.local/share" ||
         (base.starts_with(std::string(folder) + "/"));
}

std::string parentOf(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    return {};
  }
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

} // namespace

DesktopApps::DesktopApps(std::vector<fs::path> folders, std::string home, ProgramFinder findProgram)
    : m_folders(std::move(folders)), m_home(std::move(home)), m_findProgram(std::move(findProgram)) {}

std::vector<fs::path> DesktopApps::applicationFolders(const TextMap& environment, const std::string& home) {
  const auto value = [&environment](const char* key) -> std::string {
    const auto found = environment.find(key);
    return found == environment.end() ? std::string() : found->second;
  };
  std::vector<fs::path> folders;
  const std::string dataHome = value("XDG_DATA_HOME");
  folders.push_back(
      fs::path(dataHome.empty() || dataHome.front() != '/' ? home + "/.local/share" : dataHome) /
      "applications");
  std::string dataDirs = value("XDG_DATA_DIRS");
  if (dataDirs.empty()) {
    dataDirs = "/usr/local/share:/usr/share";
  }
  std::size_t begin = 0;
  // Runs until begin passes the end, so the last piece needs no colon after it. Empty and relative
  // pieces are skipped: "/a::b:/c" adds /a/applications and /c/applications.
  while (begin <= dataDirs.size()) {
    auto end = dataDirs.find(':', begin);
    if (end == std::string::npos) {
      end = dataDirs.size();
    }
    const std::string folder = dataDirs.substr(begin, end - begin);
    if (!folder.empty() && folder.front() == '/') {
      folders.push_back(fs::path(folder) / "applications");
    }
    begin = end + 1;
  }
  return folders;
}

std::optional<std::string> DesktopApps::installFolder(std::string_view program, std::string_view home) {
  const std::string lowerName = Unicode::lowercased(Text::lastPathComponent(program));
  if (program.empty() || program.front() != '/' || lowerName.ends_with(".appimage") ||
      program.starts_with("/tmp/.mount_")) {
    return std::nullopt;
  }
  // /opt/foo/bin/foo gives /opt/foo and /usr/lib/foo/foo gives /usr/lib/foo, but /usr/bin/foo
  // leads to /usr, which is shared, and so gives none.
  std::string folder = parentOf(program);
  const std::string name = Text::lastPathComponent(folder);
  if (name == "bin" || name == "sbin") {
    folder = parentOf(folder);
  }
  if (folder.empty() || isGenericFolder(folder, home)) {
    return std::nullopt;
  }
  return folder;
}

std::shared_ptr<const DesktopApps::Catalog> DesktopApps::read() const {
  auto catalog = std::make_shared<Catalog>();
  // Taken before the files are read: a change during the read then makes the next comparison fail
  // and the list is read again. Taken afterwards, the stamp would hide that change.
  catalog->stamp = folderStamp(m_folders);
  std::set<std::string> seenIDs; // hidden entries take their id too
  for (const auto& root : m_folders) {
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
      if (it->path().extension() == ".desktop" && it->is_regular_file(error)) {
        files.push_back(it->path());
      }
    }
    // Directory order is unspecified. Sorting keeps the list stable and settles which file wins
    // when two in one root share an id, as a/b.desktop and a-b.desktop do.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      const std::string id = desktopID(root, file);
      // The id is taken before the entry is parsed, so an unreadable or unusable file in an
      // earlier root still masks the same id in later roots.
      if (!seenIDs.insert(id).second) {
        continue;
      }
      const auto text = FileIO::readRegularFile(file, {.maxBytes = kMaxEntryBytes});
      const auto entry = text ? DesktopEntry::parse(*text) : std::nullopt;
      if (!entry || entry->hidden || entry->type != "Application") {
        continue;
      }
      auto program = entry->program();
      // A bare word needs the finder. Without one the entry is dropped, as is a program that is
      // still not an absolute path.
      if (program && program->find('/') == std::string::npos) {
        program = m_findProgram ? m_findProgram(*program) : std::nullopt;
      }
      if (!program || program->empty() || program->front() != '/') {
        continue;
      }
      // Fails for a missing file, which drops the entry. Links are resolved before installFolder()
      // because /usr/bin/foo linking to /opt/foo/bin/foo has to give /opt/foo, not the shared
      // /usr.
      const fs::path resolved = fs::canonical(*program, error);
      if (error) {
        continue;
      }
      auto folder = installFolder(resolved.string(), m_home);
      if (!folder) {
        continue;
      }
      catalog->apps.push_back(
          DesktopApp{id, entry->name.empty() ? id : entry->name, std::move(*folder), resolved.string()});
    }
  }
  return catalog;
}

std::shared_ptr<const DesktopApps::Catalog> DesktopApps::catalog() const {
  {
    std::lock_guard lock(m_mutex);
    if (m_catalog && m_catalog->stamp == folderStamp(m_folders)) {
      return m_catalog;
    }
  }
  // The mutex is free during the slow read, so two threads may read at once; each returns its own
  // list and the last one stored stays. If that one is outdated, its stamp fails the next
  // comparison.
  auto fresh = read();
  std::lock_guard lock(m_mutex);
  m_catalog = fresh;
  return fresh;
}

std::vector<DesktopApp> DesktopApps::apps() const {
  return catalog()->apps;
}

std::optional<std::string> DesktopApps::outermostInstallFolder(std::string_view path) const {
  const auto current = catalog();
  std::optional<std::string> outermost;
  for (const auto& app : current->apps) {
    const std::string& folder = app.installFolder;
    // /opt/foo holds /opt/foo/x but not /opt/foobar, hence the check for a slash after the folder.
    // Folders that hold the same path lie on one chain, so the shortest is the outermost.
    const bool holds = path == folder || (path.starts_with(folder) && path.size() > folder.size() &&
                                          (folder.back() == '/' || path[folder.size()] == '/'));
    if (holds && (!outermost || folder.size() < outermost->size())) {
      outermost = folder;
    }
  }
  return outermost;
}

// Returns a copy, because the catalog may be released once current goes out of scope. The list is
// in precedence order, so the first match wins.
std::optional<DesktopApp> DesktopApps::first(const std::function<bool(const DesktopApp&)>& matches) const {
  const auto current = catalog();
  const auto found = std::find_if(current->apps.begin(), current->apps.end(), matches);
  return found == current->apps.end() ? std::nullopt : std::optional(*found);
}

std::optional<DesktopApp> DesktopApps::appAt(std::string_view installFolder) const {
  return first([installFolder](const DesktopApp& app) { return app.installFolder == installFolder; });
}

std::optional<DesktopApp> DesktopApps::appWithID(std::string_view id) const {
  return first([id](const DesktopApp& app) { return app.id == id; });
}

} // namespace torvik

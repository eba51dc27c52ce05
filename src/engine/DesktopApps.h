#pragma once

#include "platform/TextMap.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One installed desktop application, as its `.desktop` entry and its program tell it: the
/// stand-in for an application bundle. Its install folder plays the bundle's path, its desktop
/// file id the bundle identifier.
struct DesktopApp {
  std::string id;            ///< the desktop file id: "code.desktop" gives "code"
  std::string name;          ///< the entry's Name
  std::string installFolder; ///< the folder the program lies in (see installFolder())
  std::string program;       ///< the entry's program with symbolic links resolved

  bool operator==(const DesktopApp&) const = default;
};

/// The desktop applications installed on this computer, read from the XDG application folders.
/// The list is read again only when one of the folders changed (an install or removal adds,
/// removes or replaces a file). Thread-safe; reads files, so it is used off the main thread.
class DesktopApps {
public:
  /// Turns a program word of an Exec line that has no "/" into an absolute path, or none.
  using ProgramFinder = std::function<std::optional<std::string>(const std::string& word)>;

  /// `folders` in precedence order (the first entry of a desktop file id wins); `home` is the
  /// user's home folder, never an install folder.
  DesktopApps(std::vector<std::filesystem::path> folders, std::string home, ProgramFinder findProgram);

  /// $XDG_DATA_HOME/applications (default ~/.local/share), then each of $XDG_DATA_DIRS
  /// (default /usr/local/share:/usr/share) with "applications".
  static std::vector<std::filesystem::path> applicationFolders(const TextMap& environment,
                                                               const std::string& home);

  /// The applications, in precedence order.
  std::vector<DesktopApp> apps() const;
  /// The outermost install folder of some application that holds the path (or is it).
  std::optional<std::string> outermostInstallFolder(std::string_view path) const;
  /// The application whose install folder is exactly the folder; the first by precedence.
  std::optional<DesktopApp> appAt(std::string_view installFolder) const;
  /// The application with that desktop file id.
  std::optional<DesktopApp> appWithID(std::string_view id) const;

  /// The install folder of a program (symbolic links resolved): its folder, or the folder above
  /// when that is a "bin" or "sbin" folder; none for an AppImage (mounted or not) and for a
  /// folder that many programs share (/, /usr, /usr/local, /opt, /usr/share, /usr/lib…, the
  /// home folder and its .local folders).
  static std::optional<std::string> installFolder(std::string_view program, std::string_view home);

private:
  struct Catalog;
  std::shared_ptr<const Catalog> catalog() const;
  std::shared_ptr<const Catalog> read() const;
  std::optional<DesktopApp> first(const std::function<bool(const DesktopApp&)>& matches) const;

  std::vector<std::filesystem::path> m_folders;
  std::string m_home;
  ProgramFinder m_findProgram;
  mutable std::mutex m_mutex;
  mutable std::shared_ptr<const Catalog> m_catalog; ///< guarded by m_mutex
};

} // namespace torvik

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace torvik {

/// Every place on disk the system reads or writes, computed from one home folder so that tests
/// run against a temporary home.
///
/// The data folder is derived from the home folder only: torvik-mcp is started by agents with a
/// reduced environment and must find the same folder as the application. The desktop's autostart
/// folder and other applications' support folders follow XDG_CONFIG_HOME, as the desktop and those
/// applications do.
class Paths {
public:
  /// `xdgConfigHome` is the value of XDG_CONFIG_HOME as the environment holds it; an empty value
  /// or one that is not an absolute path counts as unset.
  explicit Paths(std::filesystem::path home, std::string_view xdgConfigHome = {});

  /// The home folder from $HOME, else the password database entry of the real user, and
  /// $XDG_CONFIG_HOME.
  static Paths fromEnvironment();

  const std::filesystem::path& home() const { return m_home; }
  /// $XDG_CONFIG_HOME, or ~/.config where it is unset.
  const std::filesystem::path& configHome() const { return m_configHome; }

  /// ~/.local/share/torvik: status, asks, backups, parked entries, hide files, usage.
  std::filesystem::path dataDir() const;
  std::filesystem::path statusFile() const;
  std::filesystem::path statusMarkdownFile() const;
  std::filesystem::path asksDir() const;
  std::filesystem::path asksAnsweredFile() const;
  std::filesystem::path backupsDir() const;
  std::filesystem::path parkedDir() const;
  std::filesystem::path filterDir() const;
  std::filesystem::path usageFile() const;
  /// The record of the application's live child processes, for its next start.
  std::filesystem::path childrenFile() const;
  std::filesystem::path serverIconsDir() const;
  /// The folder shared with the desktop widgets.
  std::filesystem::path widgetsContainer() const;
  /// ~/.config/torvik: one preference file per suite. Derived from the home folder only, like
  /// the data folder.
  std::filesystem::path preferencesDir() const;
  /// <config home>/<app>: where another (Electron) application keeps its support files on Linux.
  std::filesystem::path appSupport(std::string_view app) const;
  /// ~/.cache/<app>.
  std::filesystem::path caches(std::string_view app) const;
  /// <config home>/autostart, the folder the desktop starts entries from at login.
  std::filesystem::path autostartDir() const;

  /// Maps a home-relative path written for the original platform to where it lives here with
  /// XDG_CONFIG_HOME unset: "Library/Application Support/<rest>" → ".config/<rest>",
  /// "Library/Caches/<rest>" → ".cache/<rest>"; anything else is returned unchanged. A leading
  /// "~/" is accepted.
  static std::string linuxRelative(std::string_view homeRelative);

  /// The home-relative path resolved against this home through linuxRelative, except that
  /// "Library/Application Support/<rest>" and ".config/<rest>" lie in the config home.
  std::filesystem::path resolveHomeRelative(std::string_view homeRelative) const;

  /// Expands a text that is exactly "~" or begins with "~/" to the home folder; anything else
  /// is returned unchanged.
  std::string expandTilde(std::string_view text) const;

  /// The torvik-mcp helper that ships next to the running torvik executable.
  static std::filesystem::path helperExecutable(const std::filesystem::path& appExecutableDir);

  /// The name of the helper executable; a wrapped server entry runs a command whose last path
  /// component is this name.
  static constexpr std::string_view kHelperName = "torvik-mcp";

private:
  std::filesystem::path m_home;
  std::filesystem::path m_configHome;
};

} // namespace torvik

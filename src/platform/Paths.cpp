/*
 * Computes paths from two folders fixed at construction, the home folder and the config home. The
 * application's own data and preferences hang off the home folder, while autostart and other
 * applications' support folders hang off the config home. Paths written in the Library style are
 * mapped to their Linux places by text alone. Nothing here creates a folder or checks that one
 * exists.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace torvik {

namespace {

constexpr std::string_view kAppSupportPrefix = "Library/Application Support/";
constexpr std::string_view kCachesPrefix = "Library/Caches/";
constexpr std::string_view kConfigPrefix = ".config/";

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of the text, so a text shorter than the prefix simply compares
  // unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// The XDG base directory rules: an empty value, or one that is not an absolute path, is ignored.
// A trailing slash is dropped, so that the folder compares equal to ~/.config where it is that.
std::filesystem::path configHomeOf(const std::filesystem::path& home, std::string_view xdgConfigHome) {
  if (xdgConfigHome.empty() || xdgConfigHome.front() != '/') {
    return home / ".config";
  }
  // The size test keeps the root folder: /cfg// becomes /cfg, but / stays as it is.
  while (xdgConfigHome.size() > 1 && xdgConfigHome.back() == '/') {
    xdgConfigHome.remove_suffix(1);
  }
  return std::filesystem::path(xdgConfigHome);
}

} // namespace

// The config home is computed from m_home, not from the parameter, which has been moved from by
// then. This relies on m_home being declared first in the class.
Paths::Paths(std::filesystem::path home, std::string_view xdgConfigHome)
    : m_home(std::move(home)), m_configHome(configHomeOf(m_home, xdgConfigHome)) {}

Paths Paths::fromEnvironment() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // getenv returns null for an unset variable, and a string_view must not be built from null.
  const std::string_view xdgConfigHome = configHome != nullptr ? configHome : "";
  // An empty HOME counts as unset and falls through to the password database; the root folder is
  // the last resort.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return Paths(home, xdgConfigHome);
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return Paths(entry->pw_dir, xdgConfigHome);
  }
  return Paths("/", xdgConfigHome);
}

std::filesystem::path Paths::dataDir() const {
  return m_home / ".local/share/torvik";
}
std::filesystem::path Paths::statusFile() const {
  return dataDir() / "status.json";
}
std::filesystem::path Paths::statusMarkdownFile() const {
  return dataDir() / "status.md";
}
std::filesystem::path Paths::asksDir() const {
  return dataDir() / "asks";
}
std::filesystem::path Paths::asksAnsweredFile() const {
  return dataDir() / "asks-answered.json";
}
std::filesystem::path Paths::backupsDir() const {
  return dataDir() / "backups";
}
std::filesystem::path Paths::parkedDir() const {
  return dataDir() / "parked";
}
std::filesystem::path Paths::filterDir() const {
  return dataDir() / "filter";
}
std::filesystem::path Paths::usageFile() const {
  return dataDir() / "usage.json";
}
std::filesystem::path Paths::childrenFile() const {
  return dataDir() / "children.json";
}
std::filesystem::path Paths::serverIconsDir() const {
  return dataDir() / "ServerIcons";
}
std::filesystem::path Paths::widgetsContainer() const {
  return dataDir() / "widgets";
}
std::filesystem::path Paths::preferencesDir() const {
  return m_home / ".config/torvik";
}
std::filesystem::path Paths::autostartDir() const {
  return m_configHome / "autostart";
}

std::filesystem::path Paths::appSupport(std::string_view app) const {
  return m_configHome / std::string(app);
}

std::filesystem::path Paths::caches(std::string_view app) const {
  return m_home / ".cache" / std::string(app);
}

// Works on the text only and knows no home folder, so the result is still relative:
// ~/Library/Caches/App/x becomes .cache/App/x.
std::string Paths::linuxRelative(std::string_view homeRelative) {
  if (startsWith(homeRelative, "~/")) {
    homeRelative.remove_prefix(2);
  }
  if (startsWith(homeRelative, kAppSupportPrefix)) {
    return ".config/" + std::string(homeRelative.substr(kAppSupportPrefix.size()));
  }
  // The prefix above ends in a slash, so the bare folder name needs a test of its own.
  if (homeRelative == "Library/Application Support") {
    return ".config";
  }
  if (startsWith(homeRelative, kCachesPrefix)) {
    return ".cache/" + std::string(homeRelative.substr(kCachesPrefix.size()));
  }
  return std::string(homeRelative);
}

// With the config home at /cfg, ~/Library/Application Support/App/a.json resolves to
// /cfg/App/a.json, while Library/Caches/App still lands in .cache/App under the home folder.
std::filesystem::path Paths::resolveHomeRelative(std::string_view homeRelative) const {
  std::string_view relative = homeRelative;
  if (startsWith(relative, "~/")) {
    relative.remove_prefix(2);
  }
  // The config home cases must come before the call to linuxRelative, which would map them to
  // .config under the home folder whatever the config home is.
  if (startsWith(relative, kAppSupportPrefix)) {
    return appSupport(relative.substr(kAppSupportPrefix.size()));
  }
  if (relative == "Library/Application Support") {
    return m_configHome;
  }
  // Agents that keep their files in ~/.config on Linux (Goose, OpenCode) follow XDG_CONFIG_HOME
  // there, as every program that writes that folder by the XDG rules does.
  if (startsWith(relative, kConfigPrefix)) {
    return m_configHome / std::string(relative.substr(kConfigPrefix.size()));
  }
  // What is left is a cache path or one that needs no mapping. Joining an absolute path yields
  // that path alone, without the home folder.
  return m_home / linuxRelative(relative);
}

std::string Paths::expandTilde(std::string_view text) const {
  if (text == "~") {
    return m_home.string();
  }
  // The slash is required, so a form such as ~name is not expanded.
  if (startsWith(text, "~/")) {
    return (m_home / std::string(text.substr(2))).string();
  }
  return std::string(text);
}

std::filesystem::path Paths::helperExecutable(const std::filesystem::path& appExecutableDir) {
  return appExecutableDir / std::string(kHelperName);
}

} // namespace torvik

#include "platform/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace torvik {

namespace {

constexpr std::string_view kAppSupportPrefix = "Library/Application Support/";
constexpr std::string_view kCachesPrefix = "Library/Caches/";

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

} // namespace

Paths::Paths(std::filesystem::path home) : m_home(std::move(home)) {}

Paths Paths::fromEnvironment() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return Paths(home);
  }
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return Paths(entry->pw_dir);
  }
  return Paths("/");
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
  return m_home / ".config/autostart";
}

std::filesystem::path Paths::appSupport(std::string_view app) const {
  return m_home / ".config" / std::string(app);
}

std::filesystem::path Paths::caches(std::string_view app) const {
  return m_home / ".cache" / std::string(app);
}

std::string Paths::linuxRelative(std::string_view homeRelative) {
  if (startsWith(homeRelative, "~/")) {
    homeRelative.remove_prefix(2);
  }
  if (startsWith(homeRelative, kAppSupportPrefix)) {
    return ".config/" + std::string(homeRelative.substr(kAppSupportPrefix.size()));
  }
  if (homeRelative == "Library/Application Support") {
    return ".config";
  }
  if (startsWith(homeRelative, kCachesPrefix)) {
    return ".cache/" + std::string(homeRelative.substr(kCachesPrefix.size()));
  }
  return std::string(homeRelative);
}

std::filesystem::path Paths::resolveHomeRelative(std::string_view homeRelative) const {
  return m_home / linuxRelative(homeRelative);
}

std::string Paths::expandTilde(std::string_view text) const {
  if (text == "~") {
    return m_home.string();
  }
  if (startsWith(text, "~/")) {
    return (m_home / std::string(text.substr(2))).string();
  }
  return std::string(text);
}

std::filesystem::path Paths::helperExecutable(const std::filesystem::path& appExecutableDir) {
  return appExecutableDir / std::string(kHelperName);
}

} // namespace torvik

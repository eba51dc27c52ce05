/*
 * Works out which installed application stands behind a server by turning its command, launcher
 * script or ports into an application folder. Candidate folders go through hostApp(), which turns
 * down missing folders, folders without a known app, and this application's own entries. Process
 * questions run the other way: a listening process id or a running executable is traced back to a
 * folder. Paths are compared as text, so links and trailing slashes are dealt with before the
 * comparisons that depend on them.
 */
#include "engine/HostApps.h"

#include "engine/DesktopApps.h"
#include "engine/RunningPrograms.h"
#include "model/NormalizedName.h"
#include "platform/FileIO.h"
#include "platform/ListeningPorts.h"
#include "platform/Regex.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "process/PathResolver.h"

#include <algorithm>
#include <filesystem>

namespace torvik {

namespace {

namespace fs = std::filesystem;

// Command line tools kept below this folder are shared by many programs, so a server using one
// says nothing about the application around it.
constexpr std::string_view kDeveloperFolder = ".app/Contents/Developer/";
// Identifiers of this application's own entries: never a host app.
constexpr std::string_view kOwnBundlePrefix = "com.torvik.app";
constexpr std::string_view kOwnDesktopID = "torvik";
constexpr std::string_view kOwnProgram = "torvik";

bool isRemote(const ServerConfig& config) {
  return config.transport == TransportKind::http || config.transport == TransportKind::sse;
}

// The path with symbolic links resolved as far as it exists, and "." and ".." removed.
std::string resolvedPath(std::string_view path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::path(path), error);
  return error ? fs::path(path).lexically_normal().string() : resolved.string();
}

// Works on the text alone and follows no links. "/opt/a/" and "/opt/a/." both become "/opt/a",
// while "/" keeps its one slash.
std::string standardized(std::string_view path) {
  std::string text = fs::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

bool isOwnApp(const DesktopApp& app) {
  return app.id.starts_with(kOwnBundlePrefix) || app.id == kOwnDesktopID ||
         Text::lastPathComponent(app.program) == kOwnProgram;
}

// Demands a slash at the folder's end so that a shared prefix is not enough: "/opt/app/bin/x" lies
// in "/opt/app", but "/opt/app2/x" does not. The folder itself does not count as lying in itself.
bool liesIn(std::string_view path, std::string_view folder) {
  return !folder.empty() && path.size() > folder.size() && path.starts_with(folder) &&
         (folder.back() == '/' || path[folder.size()] == '/');
}

template <typename T> void addOnce(std::vector<T>& list, T value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) {
    list.push_back(std::move(value));
  }
}

// Nine digits at most keep the sum far from overflow. The port range is not checked here: "99999"
// gives 99999, which listeningApp() and portIsTaken() turn down.
std::optional<int64_t> digitsValue(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

HostApps::HostApps(Services services) : m_services(std::move(services)) {
  if (!m_services.listeners) {
    m_services.listeners = [](int port, double timeout) { return ListeningPorts::pids(port, timeout); };
  }
}

std::string HostApps::resolvedCommand(const ServerConfig& config) const {
  const auto& resolver = m_services.resolver;
  const TextMap environment = resolver.processEnvironment(config.env, resolver.fallbackEnvironment());
  return resolver.resolveCommand(config.command.value_or(""), environment);
}

std::optional<std::string> HostApps::bundlePath(std::string_view executable) const {
  if (executable.find(kDeveloperFolder) != std::string_view::npos || !executable.starts_with('/')) {
    return std::nullopt;
  }
  // The first ".app/" marks the outermost bundle:
  // "/Applications/A.app/Contents/Helpers/B.app/Contents/MacOS/b" gives "/Applications/A.app", so
  // a helper counts for the application that ships it. Paths without such a bundle are left to the
  // installed-application list.
  if (const auto app = executable.find(".app/"); app != std::string_view::npos) {
    return std::string(executable.substr(0, app)) + ".app";
  }
  if (executable.ends_with(".app")) {
    return std::string(executable);
  }
  return m_services.apps.outermostInstallFolder(executable);
}

std::optional<HostApp> HostApps::hostApp(std::string_view bundlePath) const {
  std::error_code error;
  // With the error code, a path that cannot be examined counts as absent instead of throwing.
  if (bundlePath.empty() || !fs::exists(fs::path(bundlePath), error)) {
    return std::nullopt;
  }
  const auto app = m_services.apps.appAt(bundlePath);
  if (!app || isOwnApp(*app)) {
    return std::nullopt;
  }
  return HostApp{app->name, std::string(bundlePath), app->id};
}

std::optional<std::string> HostApps::launcherScript(std::string_view path) {
  if (!path.starts_with('/')) {
    return std::nullopt;
  }
  auto text = FileIO::readRegularFile(fs::path(path), {.maxBytes = kMaxScriptBytes, .followLinks = false});
  if (!text || !Unicode::isValidUTF8(*text) || !text->starts_with("#!")) {
    return std::nullopt;
  }
  return std::move(text).value();
}

std::vector<int64_t> HostApps::argumentPorts(const ServerConfig& config) const {
  std::vector<int64_t> ports;
  for (const auto& argument : config.args) {
    if (const auto port = localPort(argument)) {
      ports.push_back(*port);
    }
  }
  return ports;
}

std::vector<int64_t> HostApps::localPorts(const ServerConfig& config) const {
  if (isRemote(config)) {
    const auto port = config.url ? localPort(*config.url) : std::nullopt;
    return port ? std::vector<int64_t>{*port} : std::vector<int64_t>{};
  }
  // Ports named in the script come before those in the arguments, the same order in which app()
  // tries them.
  std::vector<int64_t> ports;
  if (const auto script = launcherScript(resolvedCommand(config))) {
    ports = scriptHints(*script).ports;
  }
  const auto fromArguments = argumentPorts(config);
  ports.insert(ports.end(), fromArguments.begin(), fromArguments.end());
  return ports;
}

// Tries the evidence from strongest to weakest and returns the first folder that hostApp()
// confirms: the folder of the command, then folders of programs in its launcher script, then
// learned port owners. A remote server has no command to examine, so its URL's port is the sole
// clue.
std::optional<HostApp> HostApps::app(const ServerConfig& config, const LearnedPorts& learnedPorts) const {
  std::vector<int64_t> candidates;
  if (isRemote(config)) {
    if (const auto port = config.url ? localPort(*config.url) : std::nullopt) {
      candidates.push_back(*port);
    }
  } else {
    const std::string command = resolvedCommand(config);
    if (command.starts_with('/')) {
      // Links are resolved first, since a command is often a link in a bin folder that points into
      // the install folder.
      if (const auto bundle = bundlePath(resolvedPath(command))) {
        if (auto found = hostApp(*bundle)) {
          return found;
        }
      }
    }
    const auto script = launcherScript(command);
    if (script) {
      const auto hints = scriptHints(*script);
      for (const auto& bundle : hints.bundles) {
        if (bundle.find(kDeveloperFolder) != std::string::npos) {
          continue;
        }
        if (auto found = hostApp(bundle)) {
          return found;
        }
      }
      candidates = hints.ports;
    }
    const auto fromArguments = argumentPorts(config);
    candidates.insert(candidates.end(), fromArguments.begin(), fromArguments.end());
  }
  // A learned path may be out of date, so it goes through hostApp() again; an application removed
  // since then is passed over and the next port is tried.
  for (const auto port : candidates) {
    if (const auto owner = learnedPorts.find(port); owner != learnedPorts.end()) {
      if (auto found = hostApp(owner->second)) {
        return found;
      }
    }
  }
  return std::nullopt;
}

// Stricter than app(): lying in the application's folder is not enough, the program must be the
// application's own entry program. The command is tried before the programs its script starts.
std::optional<HostApp> HostApps::launchedApp(const ServerConfig& config) const {
  if (isRemote(config)) {
    return std::nullopt;
  }
  if (!config.args.empty()) {
    std::string extension = fs::path(config.args.front()).extension().string();
    extension = Unicode::lowercased(extension);
    if (extension == ".js" || extension == ".mjs" || extension == ".cjs") {
      return std::nullopt;
    }
  }
  if (config.env.contains("ELECTRON_RUN_AS_NODE")) {
    return std::nullopt;
  }
  const std::string command = resolvedCommand(config);
  std::vector<std::string> candidates;
  if (command.starts_with('/')) {
    candidates.push_back(command);
  }
  if (const auto script = launcherScript(command)) {
    const auto programs = scriptPrograms(*script);
    candidates.insert(candidates.end(), programs.begin(), programs.end());
  }
  for (const auto& candidate : candidates) {
    const std::string resolved = resolvedPath(candidate);
    // Script words such as "node" may stay relative even after resolving, and then name no
    // particular file.
    if (resolved.find(kDeveloperFolder) != std::string::npos || !resolved.starts_with('/')) {
      continue;
    }
    const auto bundle = bundlePath(resolved);
    const auto found = bundle ? hostApp(*bundle) : std::nullopt;
    const auto entry = bundle ? m_services.apps.appAt(*bundle) : std::nullopt;
    if (!found || !entry || entry->program.empty()) {
      continue;
    }
    // Both sides have their links resolved, so an entry that names a link still matches its
    // target. A helper elsewhere in the same folder fails here, because starting it does not
    // amount to opening the application.
    if (standardized(resolved) == standardized(resolvedPath(entry->program))) {
      return found;
    }
  }
  return std::nullopt;
}

bool HostApps::isRunning(const HostApp& app) const {
  const std::string folder = standardized(app.bundlePath);
  std::optional<std::string> folderOfID;
  // The id is looked up as well because the application may now be installed in another folder
  // than the one recorded; a program in either folder counts.
  if (app.bundleID) {
    if (const auto byID = m_services.apps.appWithID(*app.bundleID)) {
      folderOfID = byID->installFolder;
    }
  }
  for (const auto& executable : m_services.programs.executables()) {
    if ((folderOfID && liesIn(executable, *folderOfID)) || liesIn(executable, folder)) {
      return true;
    }
  }
  return false;
}

std::optional<HostApp> HostApps::listeningApp(int64_t port) const {
  // The range check must precede the cast to int, where 4294967376 would typically wrap round to
  // 80.
  if (port < 1 || port > 65535) {
    return std::nullopt;
  }
  // A port can have several listening processes. One without a known executable, or outside an
  // application, does not end the search.
  for (const auto pid : m_services.listeners(static_cast<int>(port), kListenerTimeout)) {
    const auto executable = m_services.programs.executable(pid);
    const auto bundle = executable ? bundlePath(*executable) : std::nullopt;
    if (auto found = bundle ? hostApp(*bundle) : std::nullopt) {
      return found;
    }
  }
  return std::nullopt;
}

bool HostApps::portIsTaken(int64_t port) const {
  return port >= 1 && port <= 65535 &&
         !m_services.listeners(static_cast<int>(port), kListenerTimeout).empty();
}

HostApps::ScriptHints HostApps::scriptHints(std::string_view script) const {
  static const Regex kPortPattern("(?:localhost|127\\.0\\.0\\.1|\\[::1\\]):(\\d{2,5})");
  ScriptHints hints;
  for (const auto& program : scriptPrograms(script)) {
    if (program.find(kDeveloperFolder) != std::string::npos || !program.starts_with('/')) {
      continue;
    }
    if (auto bundle = bundlePath(program)) {
      addOnce(hints.bundles, std::move(*bundle));
    }
  }
  for (const auto& match : kPortPattern.findAll(script)) {
    if (match.groups.empty() || !match.groups[0]) {
      continue;
    }
    // groups[0] is the first parenthesised group, the digits alone; its range holds offsets into
    // the script's text.
    const auto& range = *match.groups[0];
    if (const auto port = digitsValue(script.substr(range.begin, range.size()))) {
      addOnce(hints.ports, *port);
    }
  }
  return hints;
}

} // namespace torvik

/*
 * Inverts the per-project lists of switched-off servers into a map from server name to project
 * paths, then shortens those paths for display. The bytes of the user file go through byPath,
 * which byPathOfFile wraps with the parsed-file cache. projects passes the paths of each remaining
 * server to displayNames, and note turns such a list of names into one sentence. Input that cannot
 * be read or has another layout ends as an empty map, not as an error.
 */
#include "discovery/ClaudeProjectOff.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <set>

namespace torvik::ClaudeProjectOff {

namespace {

// The cache kind of Claude Code's user file read for its switched-off servers.
constexpr std::string_view kCacheKind = "claude-project-off";

// Trailing slashes go first, so "/home/a/app/" gives "/home/a". A path directly under the root, or
// one without a slash, gives an empty text.
std::string parentPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

OffMap byPath(std::string_view claudeJSON) {
  std::map<std::string, std::set<std::string>> sets;
  const std::optional<nlohmann::json> root = Json::parseAsJavaScript(claudeJSON);
  if (!root || !root->is_object()) {
    return {};
  }
  const auto projects = root->find("projects");
  if (projects == root->end() || !projects->is_object()) {
    return {};
  }
  for (const auto& [project, settings] : projects->items()) {
    if (project.empty() || !settings.is_object()) {
      continue;
    }
    const auto list = settings.find("disabledMcpServers");
    // One item that is not a text discards this project's whole list, while the other projects
    // still count.
    if (list == settings.end() || !list->is_array() ||
        !std::all_of(list->begin(), list->end(),
                     [](const nlohmann::json& item) { return item.is_string(); })) {
      continue;
    }
    for (const nlohmann::json& name : *list) {
      const auto& text = name.get_ref<const std::string&>();
      if (!text.empty()) {
        // The set sorts the paths and drops a name listed twice in one project.
        sets[text].insert(project);
      }
    }
  }
  OffMap map;
  for (auto& [name, paths] : sets) {
    map.emplace(name, std::vector<std::string>(paths.begin(), paths.end()));
  }
  return map;
}

OffMap byPathOfFile(const std::string& path, ParsedFileCache& cache) {
  return cache
      .value<OffMap>(path, kCacheKind,
                     [&]() -> std::optional<OffMap> {
                       FileIO::ReadOptions options;
                       options.maxBytes = static_cast<std::size_t>(ParsedFileCache::kMaxFileBytes);
                       const auto bytes = FileIO::readRegularFile(path, options);
                       return bytes ? std::optional<OffMap>(byPath(*bytes)) : std::nullopt;
                     })
      .value_or(OffMap{});
}

std::vector<std::string> displayNames(const std::vector<std::string>& paths) {
  std::map<std::string, int> counts;
  for (const std::string& path : paths) {
    ++counts[Text::lastPathComponent(path)];
  }
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) {
    std::string last = Text::lastPathComponent(path);
    // The count is per last component: "/a/x/app" and "/b/y/app" become "x/app" and "y/app", while
    // a lone "/c/web" stays "web".
    if (counts[last] > 1) {
      const std::string parent = Text::lastPathComponent(parentPath(path));
      if (!parent.empty()) {
        last = parent + "/" + last;
      }
    }
    names.push_back(std::move(last));
  }
  // Sorted again because the order of full paths need not be that of the short names.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::vector<std::string>> projects(const OffMap& byPath) {
  std::map<std::string, std::vector<std::string>> result;
  for (const auto& [name, paths] : byPath) {
    if (name.compare(0, accountConnectorMarker.size(), accountConnectorMarker) == 0) {
      continue;
    }
    result.emplace(name, displayNames(paths));
  }
  return result;
}

std::optional<std::string> note(const std::vector<std::string>& names) {
  const std::size_t count = names.size();
  if (count == 0) {
    return std::nullopt;
  }
  // Three names are still spelled out; from four on only the number is given, which keeps the note
  // short.
  if (count == 1) {
    return "Off in one project: " + names.front();
  }
  std::string text = "Off in " + Numbers::text(static_cast<uint64_t>(count)) + " projects";
  if (count <= 3) {
    text += ": ";
    for (std::size_t i = 0; i < count; ++i) {
      text += (i == 0 ? "" : ", ") + names[i];
    }
  }
  return text;
}

} // namespace torvik::ClaudeProjectOff

#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace torvik {

/// Which servers of one project's shared ".mcp.json" Claude Code would run: the user approves
/// them by name or all at once, and can reject them by name.
struct ClaudeProjectApproval {
  /// Reads a whole file as UTF-8 text; nothing when it cannot be read.
  using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

  std::set<std::string> enabled;  ///< approved by name
  std::set<std::string> disabled; ///< rejected by name; wins over every approval
  bool enableAll = false;         ///< every server of the project approved
  bool trusted = false;           ///< the user accepted the trust dialog for the folder

  /// Takes in a settings object's approvals; `enableAll` never becomes false again.
  void add(const nlohmann::json& settings);

  /// True when a server of that name would run.
  bool runs(const std::string& name) const;

  /// The text as a JSON object, comments and trailing commas tolerated; nothing otherwise.
  static std::optional<nlohmann::json> object(std::string_view text);

  /// The approvals of every project of Claude Code's user file, keyed by the folder's canonical
  /// path (links resolved, "." and ".." removed); keys that meet are merged.
  static std::map<std::string, ClaudeProjectApproval> projects(std::string_view claudeJSON);

  /// The approval of one folder: its entry of `projects`, then the user settings (all of them for
  /// a trusted folder, only the rejections for an untrusted one), then, for a trusted folder, its
  /// own ".claude/settings.local.json" and ".claude/settings.json", each as Claude Code reads a
  /// settings file (`ServerSwitch::claudeSettings`).
  static ClaudeProjectApproval forFolder(const std::string& folder,
                                         const std::map<std::string, ClaudeProjectApproval>& projects,
                                         const std::optional<nlohmann::json>& userSettings,
                                         const FileReader& readFile = readTextFile);

  /// The default reader: the whole file as UTF-8 text, nothing on any error.
  static std::optional<std::string> readTextFile(const std::string& path);

  /// The canonical form of a folder path under which approvals are kept.
  static std::string canonicalFolder(const std::string& folder);

  bool operator==(const ClaudeProjectApproval&) const = default;
};

} // namespace torvik

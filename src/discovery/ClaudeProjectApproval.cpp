#include "discovery/ClaudeProjectApproval.h"

#include "discovery/JSONC.h"
#include "discovery/ServerSwitch.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"

#include <filesystem>
#include <system_error>

namespace torvik {

namespace {

using nlohmann::json;

// A list of texts, or nothing: a value of another type counts as absent.
const json* textList(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) {
    return nullptr;
  }
  for (const json& item : *it) {
    if (!item.is_string()) {
      return nullptr;
    }
  }
  return &*it;
}

bool isTrue(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

void merge(ClaudeProjectApproval& into, const ClaudeProjectApproval& from) {
  into.enabled.insert(from.enabled.begin(), from.enabled.end());
  into.disabled.insert(from.disabled.begin(), from.disabled.end());
  into.enableAll = into.enableAll || from.enableAll;
  into.trusted = into.trusted || from.trusted;
}

} // namespace

void ClaudeProjectApproval::add(const json& settings) {
  if (!settings.is_object()) {
    return;
  }
  if (const json* names = textList(settings, "enabledMcpjsonServers")) {
    for (const json& name : *names) {
      enabled.insert(name.get<std::string>());
    }
  }
  if (const json* names = textList(settings, "disabledMcpjsonServers")) {
    for (const json& name : *names) {
      disabled.insert(name.get<std::string>());
    }
  }
  enableAll = enableAll || isTrue(settings, "enableAllProjectMcpServers");
}

bool ClaudeProjectApproval::runs(const std::string& name) const {
  if (disabled.contains(name)) {
    return false;
  }
  return enableAll || enabled.contains(name);
}

std::optional<json> ClaudeProjectApproval::object(std::string_view text) {
  std::optional<json> root = JSONC::container(text);
  return root && root->is_object() ? root : std::nullopt;
}

std::string ClaudeProjectApproval::canonicalFolder(const std::string& folder) {
  // Resolves the links of the part that exists; a folder that is gone is still normalised.
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  if (error) {
    canonical = std::filesystem::path(folder).lexically_normal();
  }
  std::string text = canonical.string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

std::map<std::string, ClaudeProjectApproval> ClaudeProjectApproval::projects(std::string_view claudeJSON) {
  std::map<std::string, ClaudeProjectApproval> approvals;
  const std::optional<json> root = object(claudeJSON);
  if (!root) {
    return approvals;
  }
  const auto projects = root->find("projects");
  if (projects == root->end() || !projects->is_object()) {
    return approvals;
  }
  for (const auto& [folder, settings] : projects->items()) {
    if (!settings.is_object()) {
      continue;
    }
    ClaudeProjectApproval approval;
    approval.add(settings);
    approval.trusted = isTrue(settings, "hasTrustDialogAccepted");
    merge(approvals[canonicalFolder(folder)], approval);
  }
  return approvals;
}

ClaudeProjectApproval
ClaudeProjectApproval::forFolder(const std::string& folder,
                                 const std::map<std::string, ClaudeProjectApproval>& projects,
                                 const std::optional<json>& userSettings,
                                 const FileReader& readFile) {
  ClaudeProjectApproval approval;
  // Keys are canonical already: a folder written exactly like one is that folder, which spares
  // resolving every component of the path on each pass.
  auto it = projects.find(std::filesystem::path(folder).lexically_normal().string());
  if (it == projects.end()) {
    it = projects.find(canonicalFolder(folder));
  }
  if (it != projects.end()) {
    approval = it->second;
  }
  if (userSettings && userSettings->is_object()) {
    if (approval.trusted) {
      approval.add(*userSettings);
    } else {
      // An untrusted project is never approved by user-level settings, but can be rejected.
      json rejections = json::object();
      if (const json* names = textList(*userSettings, "disabledMcpjsonServers")) {
        rejections["disabledMcpjsonServers"] = *names;
      }
      approval.add(rejections);
    }
  }
  if (approval.trusted) {
    for (const char* name : {"/.claude/settings.local.json", "/.claude/settings.json"}) {
      if (const std::optional<std::string> text = readFile(folder + name)) {
        // Read as Claude Code reads every settings file: strict JSON, the whole file ignored for a
        // comment or a field it does not read (an approvals list holding anything but names).
        if (const std::optional<json> settings = ServerSwitch::claudeSettings(*text)) {
          approval.add(*settings);
        }
      }
    }
  }
  return approval;
}

std::optional<std::string> ClaudeProjectApproval::readTextFile(const std::string& path) {
  FileIO::ReadOptions options;
  options.maxBytes = 64 * 1024 * 1024;
  auto text = FileIO::readRegularFile(path, options);
  if (!text || !Unicode::isValidUTF8(*text)) {
    return std::nullopt;
  }
  return std::move(text).value();
}

} // namespace torvik

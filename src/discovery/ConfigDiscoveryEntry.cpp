// Turning one raw server entry into a config: transport, launch fields and filter unwrapping.
#include "discovery/ConfigDiscovery.h"
#include "model/FilterCommandLine.h"
#include "platform/Json.h"
#include "platform/Numbers.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace torvik::ConfigDiscovery {

namespace {

using nlohmann::json;

// Compared exactly with the source label, so an entry from an agent not listed here is never
// unwrapped.
constexpr std::array<std::string_view, 5> kFilterAgents = {"Cursor", "Claude Desktop", "Windsurf", "Cline",
                                                           "VS Code"};

// The pointer leads into the entry itself and is valid only while that entry lives unchanged.
const json* member(const json& entry, const char* key) {
  const auto it = entry.find(key);
  return it == entry.end() ? nullptr : &*it;
}

const std::string* textMember(const json& entry, const char* key) {
  const json* value = member(entry, key);
  return value ? rawText(*value) : nullptr;
}

// Keeps an absent value apart from false, so each caller chooses its own default.
std::optional<bool> boolMember(const json& entry, std::string_view key) {
  const auto it = entry.find(std::string(key));
  return it == entry.end() ? std::nullopt : rawBool(*it);
}

// A list whose items are all texts; nothing for anything else.
std::optional<std::vector<std::string>> textList(const json* value) {
  if (value == nullptr || !value->is_array()) {
    return std::nullopt;
  }
  std::vector<std::string> list;
  list.reserve(value->size());
  for (const json& item : *value) {
    if (!item.is_string()) {
      return std::nullopt;
    }
    list.push_back(item.get<std::string>());
  }
  return list;
}

// A text shorter than the prefix is simply unequal, since substr stops at the end.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Works on the text alone: "." and ".." parts and trailing slashes go, but links are not resolved
// and the disk is not read.
std::string standardized(const std::filesystem::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

// The two filter fields stay empty unless unwrapped replaces the launch, so their presence marks a
// filtered entry.
struct Launch {
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::optional<std::string> filterFile;
  std::optional<std::string> filterHelper;
};

// The entry runs torvik-mcp as a filter in front of the real server: probe the real server.
// On Linux the helper is an absolute path whose last component is torvik-mcp (a bare or relative
// name would depend on PATH or on our own working folder, and torvik never writes one), and the
// hide file must be a .json file directly inside the filter folder, so a stray wrapper is taken as
// written.
std::optional<Launch> unwrapped(const Launch& launch,
                                const json& entry,
                                const ServerSource& source,
                                const std::string& idPrefix,
                                const std::optional<std::filesystem::path>& filterDirectory) {
  // The cheap tests come first, and the command is tested for presence before it is dereferenced.
  // The "reg:" prefix limits unwrapping to catalogue entries.
  if (!filterDirectory || boolMember(entry, "builtin") == true || !startsWith(idPrefix, "reg:") ||
      std::find(kFilterAgents.begin(), kFilterAgents.end(), source.label) == kFilterAgents.end() ||
      !launch.command || !startsWith(*launch.command, "/") ||
      std::filesystem::path(*launch.command).filename().string() != Paths::kHelperName) {
    return std::nullopt;
  }
  const std::optional<FilterCommandLine::Invocation> invocation = FilterCommandLine::invocation(launch.args);
  if (!invocation) {
    return std::nullopt;
  }
  const std::filesystem::path hideFile = std::filesystem::path(invocation->hideFile).lexically_normal();
  // Both sides are normalised before comparing. With the filter folder "/d/f", "/d/f/x/../a.json"
  // is accepted, but "/d/f/x/a.json" is not, as its parent is a subfolder.
  if (standardized(hideFile.parent_path()) != standardized(*filterDirectory) ||
      hideFile.extension() != ".json") {
    return std::nullopt;
  }
  // The real server's command and arguments take the wrapper's place; the hide file is kept as
  // written, and the wrapper's own command becomes the helper.
  return Launch{invocation->command, invocation->arguments, invocation->hideFile, launch.command};
}

std::string describe(const json& value) {
  if (value.is_string()) {
    return value.get<std::string>();
  }
  if (value.is_boolean()) {
    return value.get<bool>() ? "1" : "0";
  }
  // Unsigned is tested before integer because nlohmann counts unsigned values as integers too;
  // read as signed, one above the int64 maximum would come out wrong.
  if (value.is_number_unsigned()) {
    return Numbers::text(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    return Numbers::text(value.get<std::int64_t>());
  }
  if (value.is_number_float()) {
    return Numbers::shortest(value.get<double>());
  }
  // Lists, objects and null: their compact JSON text.
  return Json::dump(value);
}

} // namespace

TextMap stringifyEnv(const json& value) {
  TextMap map;
  if (!value.is_object()) {
    return map;
  }
  for (const auto& [key, item] : value.items()) {
    map.emplace(key, describe(item));
  }
  return map;
}

// Builds the config in steps that depend on their order: the launch is assembled from the raw
// entry, unwrapped if it is a filter, and only then is the transport chosen.
std::optional<ServerConfig> parseEntry(const std::string& name,
                                       const RawEntry& entry,
                                       const ServerSource& source,
                                       const std::optional<std::string>& projectPath,
                                       const std::string& idPrefix,
                                       const std::optional<std::filesystem::path>& filterDirectory) {
  // The later calls of entry.value throw on anything but an object, so this test must stay ahead
  // of them.
  if (!entry.is_object()) {
    return std::nullopt;
  }
  // Lowercased so that "HTTP" and "http" select the same transport below.
  std::optional<std::string> type;
  if (const std::string* text = textMember(entry, "type")) {
    type = Unicode::lowercased(*text);
  }
  // "serverUrl" is consulted only when "url" yields no text.
  const std::string* endpoint = textMember(entry, "url");
  if (endpoint == nullptr) {
    endpoint = textMember(entry, "serverUrl");
  }

  Launch launch;
  // The command may be a list holding the program and its first arguments. ["npx", "", "-y",
  // "pkg"] with args ["--v"] gives the command "npx" and the arguments "-y", "pkg", "--v"; empty
  // items are dropped from the command list, not from "args".
  std::optional<std::vector<std::string>> commandList = textList(member(entry, "command"));
  if (commandList) {
    std::erase(*commandList, std::string());
  }
  if (const std::string* command = textMember(entry, "command")) {
    launch.command = *command;
  } else if (commandList && !commandList->empty()) {
    launch.command = commandList->front();
  }
  if (commandList && !commandList->empty()) {
    launch.args.assign(commandList->begin() + 1, commandList->end());
  }
  if (const auto args = textList(member(entry, "args"))) {
    launch.args.insert(launch.args.end(), args->begin(), args->end());
  }
  // Must follow the joining of both argument sources, because the filter's command line is
  // recognised from the complete list.
  if (std::optional<Launch> real = unwrapped(launch, entry, source, idPrefix, filterDirectory)) {
    launch = std::move(*real);
  }

  ServerConfig config;
  // The prefix already holds scheme, source and project, so a global entry "files" of Cursor gets
  // "reg:Cursor:global:files".
  config.id = idPrefix + ":" + name;
  config.name = name;
  config.source = source;
  config.projectPath = projectPath;
  // A missing "env" defaults to null, which stringifyEnv turns into an empty map.
  config.env = stringifyEnv(entry.value("env", json()));
  config.builtin = boolMember(entry, "builtin").value_or(false);
  config.turnedOff = boolMember(entry, offMarkerKey).value_or(false);

  const bool httpType = type == "http" || type == "streamable-http" || type == "streamablehttp";
  const bool sseType = type == "sse";
  // An explicit "stdio" wins over an endpoint. With no type, or an unknown one, an endpoint alone
  // makes the entry http and marks the transport as inferred; an http or sse type without an
  // endpoint drops the entry.
  if (httpType || sseType || (type != "stdio" && endpoint != nullptr)) {
    if (endpoint == nullptr || endpoint->empty()) {
      return std::nullopt;
    }
    config.transport = sseType ? TransportKind::sse : TransportKind::http;
    config.transportInferred = !httpType && !sseType;
    config.url = *endpoint;
    config.headers = stringifyEnv(entry.value("headers", json()));
    // Only entries labelled "Code" keep a headers helper, and one of blanks alone counts as none.
    if (const std::string* helper = textMember(entry, "headersHelper"); helper && source.label == "Code") {
      if (std::string trimmed = Unicode::trimmed(*helper); !trimmed.empty()) {
        config.headersHelper = std::move(trimmed);
      }
    }
    return config;
  }

  config.transport = TransportKind::stdio;
  // An entry without a usable command is still returned as stdio, with its command left unset.
  if (launch.command && !launch.command->empty()) {
    config.command = std::move(launch.command);
  }
  config.args = std::move(launch.args);
  config.filterFile = std::move(launch.filterFile);
  config.filterHelper = std::move(launch.filterHelper);
  // Judged from the raw entry, not the unwrapped launch, so even an empty list counts; otherwise
  // the marker key decides.
  config.commandWasList = commandList.has_value() || boolMember(entry, commandListMarkerKey).value_or(false);
  return config;
}

} // namespace torvik::ConfigDiscovery

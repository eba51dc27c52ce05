/*
 * Changes which program a JSON server entry starts by replacing its command and arguments in the
 * text. Both directions end in the same write: two member edits in a row, the second on the output
 * of the first, then a comparison of the parsed documents before and after. Taking the filter away
 * first reads the entry's launch line and recovers the real command from the helper's arguments.
 * Nothing here writes a file; callers get the new text or an error. The remaining functions decide
 * which entries and helper paths qualify and name the hide file.
 */
#include "switches/ToolFilter.h"

#include "discovery/ParkedStore.h"
#include "discovery/ServerSwitch.h"
#include "model/CardText.h"
#include "model/FilterCommandLine.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "process/CommandSearch.h"
#include "switches/CheckRefusal.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ServerSwitchEdits.h"

#include <nlohmann/json.hpp>

namespace torvik::ToolFilter {

namespace {

using nlohmann::json;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

/// The path lies in the folder (or is it).
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // The comparison is purely textual: dot segments are folded, but links are not followed.
  const std::string p = path.lexically_normal().string();
  std::string f = folder.lexically_normal().string();
  // Trailing slashes are dropped so that /tmp/ equals /tmp, while the root folder keeps its only
  // one.
  while (f.size() > 1 && f.back() == '/') {
    f.pop_back();
  }
  // The added slash keeps /tmpfiles from counting as inside /tmp. The root already ends in one,
  // and an empty folder contains nothing.
  return !f.empty() && (p == f || startsWith(p, f == "/" ? f : f + "/"));
}

/// The lower-cased text with every character that is neither a letter nor a number turned into
/// "-": the parked store's file-name rule without its extension.
std::string slug(std::string_view text) {
  std::string name = ParkedStore::fileName(text);
  // Cuts by length without looking, so it relies on the file name ending in .json.
  return name.substr(0, name.size() - std::string_view(".json").size());
}

// The multiplication wraps at 32 bits, which the hash needs. Hide file names contain the result,
// so any change to it would make existing files unfindable.
std::uint32_t fnv1a(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (const char c : bytes) {
    // Without the cast a signed char above 0x7F would flip the upper bits as well, and names
    // outside ASCII would hash differently from one platform to another.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

/// A JSON string literal as the JSON writer makes it (slashes not escaped); the text between
/// quotes when it cannot be encoded.
std::string literal(const std::string& text) {
  try {
    // The strict handler makes invalid UTF-8 throw instead of being replaced silently.
    return json(text).dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return "\"" + text + "\"";
  }
}

// Arguments -y and pkg give ["-y", "pkg"]. No arguments give [], so an entry that had no args
// member gains an empty one.
std::string argumentsText(const std::vector<std::string>& arguments) {
  std::string text = "[";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    text += (i > 0 ? ", " : "") + literal(arguments[i]);
  }
  return text + "]";
}

/// The entry's object in a parsed document: root[key][server].
json* entryIn(std::optional<json>& root, std::string_view key, std::string_view server) {
  // The pointer returned leads into root and is good only while root lives unchanged. It is not
  // const because verify writes through it.
  if (!root || !root->is_object()) {
    return nullptr;
  }
  const auto servers = root->find(std::string(key));
  if (servers == root->end() || !servers->is_object()) {
    return nullptr;
  }
  const auto entry = servers->find(std::string(server));
  return entry != servers->end() && entry->is_object() ? &*entry : nullptr;
}

/// Sets one member of the entry (replacing its value or adding it) and checks the entry is still
/// an object in the text.
Edit setEntryMember(std::string_view text,
                    const JSONSpanEditor::Path& entryPath,
                    std::string_view member,
                    const std::string& valueText) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  const JSONSpan* entry = root ? root->value(entryPath) : nullptr;
  // Checked before the edit, so a missing entry is refused and not created.
  if (entry == nullptr || !entry->isObject()) {
    return Unexpected(
        FilterError(FilterError::cannotEdit, EditRefusal{EditRefusal::Kind::notObject, entryPath.back(), 0}));
  }
  JSONSpanEditor::Edited edited = JSONSpanEditor::setMember(text, entryPath, member, valueText);
  if (!edited) {
    return Unexpected(FilterError::cannotEdit);
  }
  return std::move(*edited);
}

bool isHelperCommand(const std::string& command) {
  // Only the last path component counts, so an entry is recognised whatever folder its helper was
  // started from.
  return std::filesystem::path(command).filename().string() == Paths::kHelperName;
}

} // namespace

// Agent names are compared exactly, including case. An empty result also tells canSetUp that the
// entry cannot take the filter.
std::optional<std::string> serversKey(std::string_view agent, std::string_view configID, bool builtin) {
  if (builtin || !startsWith(configID, "reg:")) {
    return std::nullopt;
  }
  if (agent == "Cursor" || agent == "Claude Desktop" || agent == "Windsurf" || agent == "Cline") {
    return "mcpServers";
  }
  if (agent == "VS Code") {
    return "servers";
  }
  return std::nullopt;
}

// The source label serves as the agent name. A command that was a list is ruled out because launch
// accepts only a string.
bool canSetUp(const ServerConfig& config) {
  return !config.filterFile && !config.turnedOff && config.transport == TransportKind::stdio &&
         config.command.has_value() && !config.commandWasList &&
         serversKey(config.source.label, config.id, config.builtin).has_value();
}

bool isUsableHelper(const std::string& path, const std::vector<std::filesystem::path>& temporaryRoots) {
  std::vector<std::filesystem::path> candidates = {path};
  std::error_code error;
  // Resolves links as far as the path exists. If that fails, only the path as given is tested.
  if (std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error); !error) {
    candidates.push_back(std::move(resolved));
  }
  for (const std::filesystem::path& candidate : candidates) {
    for (const std::filesystem::path& root : temporaryRoots) {
      if (!root.empty() && isInside(candidate, root)) {
        // One match is enough: a link in the home folder that leads to /tmp/x/helper passes as
        // written but fails once resolved.
        return false;
      }
    }
  }
  return CommandSearch::isExecutableFile(path);
}

std::vector<std::filesystem::path> temporaryRoots(const char* tmpdir) {
  std::vector<std::filesystem::path> roots = {"/tmp"};
  // An unset and an empty variable are treated alike, leaving /tmp as the only root.
  if (tmpdir != nullptr && *tmpdir != '\0') {
    roots.emplace_back(tmpdir);
  }
  return roots;
}

// Slugs alone can collide, since "my server" and "my-server" both become my-server. The hash is
// taken over the unchanged names and tells them apart.
std::string
hideFile(std::string_view agent, std::string_view server, const std::filesystem::path& directory) {
  std::string hashed(agent);
  // Without a separator, agent ab with server c and agent a with server bc would hash the same
  // bytes.
  hashed += '\x1f';
  hashed += server;
  return (directory / (slug(agent) + "--" + slug(server) + "-" + Numbers::lowerHex(fnv1a(hashed)) + ".json"))
      .string();
}

Expected<Launch, FilterError> launch(std::string_view text, std::string_view key, std::string_view server) {
  std::optional<json> root = ServerSwitch::jsonObject(text);
  // May run before root is tested, because entryIn returns null for an empty root.
  const json* entry = entryIn(root, key, server);
  const auto refused = [](EditRefusal::Kind kind, std::string_view at) {
    return Unexpected(FilterError(FilterError::cannotEdit, EditRefusal{kind, std::string(at), 0}));
  };
  if (!root) {
    // Says where the text stops reading as JSON, or that its top level is no object.
    return Unexpected(FilterError(
        FilterError::cannotEdit,
        CheckRefusal::objectRefusal(text).value_or(EditRefusal{EditRefusal::Kind::notJSON, {}, 0})));
  }
  if (entry == nullptr) {
    return refused(EditRefusal::Kind::notObject, server);
  }
  const auto command = entry->find("command");
  // The type test must come before get_ref, which throws when the value is not a string.
  if (command == entry->end() || !command->is_string() || command->get_ref<const std::string&>().empty()) {
    return refused(EditRefusal::Kind::layout, "command");
  }
  Launch found{command->get<std::string>(), {}};
  // A missing args member is no error and leaves the arguments empty.
  if (const auto args = entry->find("args"); args != entry->end()) {
    if (!args->is_array()) {
      return refused(EditRefusal::Kind::notAList, "args");
    }
    for (const json& argument : *args) {
      if (!argument.is_string()) {
        return refused(EditRefusal::Kind::notAList, "args");
      }
      found.arguments.push_back(argument.get<std::string>());
    }
  }
  return found;
}

Edit setting(std::string_view text,
             std::string_view key,
             std::string_view server,
             const std::string& command,
             const std::vector<std::string>& arguments) {
  const JSONSpanEditor::Path entryPath{std::string(key), std::string(server)};
  Edit withCommand = setEntryMember(text, entryPath, "command", JSONSpanEditor::quoted(command));
  if (!withCommand) {
    return withCommand;
  }
  // Works on the text that already has the new command, as the first edit may have moved
  // everything behind it.
  Edit withArguments = setEntryMember(*withCommand, entryPath, "args", argumentsText(arguments));
  if (!withArguments) {
    return withArguments;
  }
  // Compares with the original text, not the half-edited one, so one check covers both edits.
  if (!verify(text, *withArguments, key, server, command, arguments)) {
    return Unexpected(FilterError(FilterError::failedCheck,
                                  CheckRefusal::of(text, *withArguments, CheckRefusal::Format::json)));
  }
  return withArguments;
}

// Applies the wanted change to the parsed old document and expects the parsed new one to equal it.
// Since values are compared, differences in spacing or member order do not show.
bool verify(std::string_view before,
            std::string_view after,
            std::string_view key,
            std::string_view server,
            const std::string& command,
            const std::vector<std::string>& arguments) {
  std::optional<json> expected = ServerSwitch::jsonObject(before);
  const std::optional<json> found = ServerSwitch::jsonObject(after);
  json* entry = entryIn(expected, key, server);
  if (entry == nullptr || !found || !found->is_object()) {
    return false;
  }
  (*entry)["command"] = command;
  (*entry)["args"] = arguments;
  return *expected == *found;
}

Edit unwrapped(std::string_view text, std::string_view key, std::string_view server) {
  const auto wrapped = launch(text, key, server);
  // The entry must start the helper, otherwise a plain entry's own arguments would be taken for a
  // wrapped command. What launch met is not passed on.
  if (!wrapped || !isHelperCommand(wrapped->command)) {
    return Unexpected(FilterError::cannotEdit);
  }
  const std::optional<FilterCommandLine::Invocation> invocation =
      FilterCommandLine::invocation(wrapped->arguments);
  if (!invocation) {
    return Unexpected(FilterError::cannotEdit);
  }
  return setting(text, key, server, invocation->command, invocation->arguments);
}

std::optional<std::string> unwrappedEntry(std::string_view raw) {
  // Puts the value at s, e in a small document, so the code for whole files can be used. Text that
  // is not valid JSON fails there and gives nothing.
  const std::string document = "{\"s\": {\"e\": " + std::string(raw) + "}}";
  const Edit text = unwrapped(document, "s", "e");
  if (!text) {
    return std::nullopt;
  }
  // Takes the entry's name before the servers key, the reverse of the call above.
  return ServerSwitch::entryText(*text, "e", "s");
}

// Only builds the message; whether the helper exists must have been checked by the caller.
std::string helperMissingReason(std::string_view helper, std::string_view home) {
  return "torvik's filter is missing: the entry starts " + CardText::shortPath(helper, home) +
         ", which is not there. Remove the filter on this card, then set it up again.";
}

} // namespace torvik::ToolFilter

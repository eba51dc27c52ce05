#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// One server as a config file wrote it: a JSON object whose keys are the file's own keys.
///
/// The JSON readers put in whatever the file holds (null, Booleans, numbers, texts, lists,
/// objects); the TOML and YAML readers put in only texts, lists of texts, objects of texts and
/// the Boolean true of a marker key. Keeping one representation for every format lets discovery
/// turn all of them into records the same way. Key order carries no meaning.
using RawEntry = nlohmann::json;

/// Raw-entry key whose value true says the file declares the server but switches it off.
/// U+001F cannot appear in a key that a user typed, so it never collides with a real key.
inline constexpr std::string_view offMarkerKey = "\x1f"
                                                 "off";

/// Raw-entry key whose value true says the file gave the command as a list of words, which the
/// reader split into "command" and "args".
inline constexpr std::string_view commandListMarkerKey = "\x1f"
                                                         "commandList";

/// How every reader of raw entries tests for a Boolean: true and false count, and so do the
/// numbers 1 and 0 (compared by value, so 1.0 counts too), because the agents' own JSON readers
/// treat them alike. Anything else is no Boolean.
std::optional<bool> rawBool(const nlohmann::json& value);

/// The text of a raw value when it is a JSON string (or a TOML/YAML text); nothing otherwise.
const std::string* rawText(const nlohmann::json& value);

/// One raw server entry of a parsed config file.
struct DiscoveredEntry {
  std::string name;                       ///< the server's key in the file
  RawEntry entry = RawEntry::object();    ///< the entry as the file wrote it, plus marker keys
  std::optional<std::string> projectPath; ///< project folder of a per-project entry of a user file
  /// The JSON object of the file that declares it ("mcpServers", "servers", "_torvik_disabled",
  /// …); empty for the other formats.
  std::string serversKey{};

  /// True when the entry has a non-empty text under "command", "url" or "serverUrl".
  /// A command given as a list does not count.
  bool hasEndpoint() const;

  bool operator==(const DiscoveredEntry&) const = default;
};

} // namespace torvik

#pragma once

#include "model/SwitchPlan.h"
#include "platform/Expected.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

/// Server entries cut out of an agent's config when the user turned them off, kept word for word
/// with their place: one JSON file per agent label in the parked folder. These are the naming and
/// reading operations; saving belongs to the switch writer.
namespace torvik::ParkedStore {

/// One parked entry: its exact text and where it stood.
struct Entry {
  std::string raw; ///< the entry's JSON object as it stood in the agent's file
  Place place;
  std::optional<Lines> lines = std::nullopt; ///< the lines it stood on, when it had lines of its own

  bool operator==(const Entry&) const = default;
};

/// What one store file holds.
struct Contents {
  std::string file; ///< the agent config the entries belong to, as named there; "" when none
  std::map<std::string, Entry> servers;
  /// The same config's path relative to the home folder, which survives a move or a rename of
  /// the home; absent in stores written before it was recorded, or for a file outside the home.
  std::optional<std::string> fileInHome = std::nullopt;

  bool operator==(const Contents&) const = default;
};

/// Why a store could not be used.
struct StoreError {
  enum class Kind {
    otherFile, ///< the store holds entries recorded for another config file (`path`)
    unreadable ///< the store file exists but is unreadable, not JSON, or not an object
  };
  Kind kind = Kind::unreadable;
  std::string path; ///< the recorded config path of `otherFile`

  static StoreError otherFile(std::string recorded) { return {Kind::otherFile, std::move(recorded)}; }
  static StoreError unreadable() { return {Kind::unreadable, {}}; }
  bool operator==(const StoreError&) const = default;
};

/// The store's contents, or why it could not be read.
using ReadResult = Expected<Contents, StoreError>;

/// The store file's name: the label lower-cased, every character that is neither a letter nor a
/// number replaced by "-", then ".json" ("Claude Desktop" → "claude-desktop.json").
std::string fileName(std::string_view agent);

/// The store file of one agent label in the parked folder.
std::filesystem::path storePath(std::string_view agent, const std::filesystem::path& directory);

/// The store of one agent label in the parked folder; a missing file reads as empty.
ReadResult read(std::string_view agent, const std::filesystem::path& directory);

/// The home folder that holds the parked folder, when the parked folder lies where torvik keeps
/// it there (~/.local/share/torvik/parked); nothing for a folder anywhere else.
std::optional<std::filesystem::path> homeOf(const std::filesystem::path& directory);

/// The config file's path relative to the home folder that holds the parked folder; nothing when
/// that home is not known or the file lies outside it.
std::optional<std::string> pathInHome(std::string_view configPath, const std::filesystem::path& directory);

/// True when the store's entries belong to the config file: the store names it by the same path,
/// or, after the home folder was moved or renamed, by the same path relative to the home folder.
/// A store written before that was recorded names only the full path; then its end must be the
/// path relative to the home ("/home/old/.cursor/mcp.json" for "~/.cursor/mcp.json").
bool recordsFile(const Contents& contents,
                 std::string_view configPath,
                 const std::filesystem::path& directory);

/// The parked entries of one config file: server name to raw entry text. Empty when the store is
/// missing or unreadable or records another config file (`recordsFile`). Never fails.
std::map<std::string, std::string>
entries(std::string_view agent, std::string_view configPath, const std::filesystem::path& directory);

} // namespace torvik::ParkedStore

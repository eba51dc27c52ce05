#pragma once

#include "model/SwitchPlan.h"
#include "platform/Expected.h"

#include <filesystem>
#include <map>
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

  bool operator==(const Entry&) const = default;
};

/// What one store file holds.
struct Contents {
  std::string file; ///< the agent config the entries belong to, as named there; "" when none
  std::map<std::string, Entry> servers;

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

/// The store of one agent label in the parked folder; a missing file reads as empty.
ReadResult read(std::string_view agent, const std::filesystem::path& directory);

/// The parked entries of one config file: server name to raw entry text. Empty when the store is
/// missing or unreadable or records another config path. Never fails.
std::map<std::string, std::string>
entries(std::string_view agent, std::string_view configPath, const std::filesystem::path& directory);

} // namespace torvik::ParkedStore

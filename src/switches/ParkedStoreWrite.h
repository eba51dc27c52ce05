#pragma once

#include "discovery/ParkedStore.h"
#include "model/SwitchPlan.h"
#include "platform/Expected.h"
#include "switches/SwitchWriter.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// Saving the parked store, and the read-change-save cycles the switch writer runs on it: adding
/// an entry before it is cut out of an agent's file, taking it out once it is back, and undoing an
/// addition when the agent's file could not be written. Only the switch writer saves the store.
namespace torvik::ParkedStore {

/// Why an entry could not be added.
struct AddError {
  enum class Kind : unsigned char {
    otherFile,  ///< the store holds entries of another config file (`path`)
    unreadable, ///< the store file cannot be read as a JSON object
    notSaved,   ///< the folder or the file could not be written
    keptAside   ///< the store keeps another entry of that name, which adding would lose
  };
  Kind kind = Kind::notSaved;
  std::string path; ///< the recorded config path of `otherFile`

  bool operator==(const AddError&) const = default;
};

/// Writes the store file of the agent (pretty-printed, keys sorted) through a temporary file and
/// a rename; the folder is created 0700, the file 0600. True when saved; a failed save leaves the
/// previous file as it was.
[[nodiscard]] bool save(const Contents& contents,
                        std::string_view agent,
                        const std::filesystem::path& directory,
                        const SwitchWriter::StepHook& hook = {});

/// Adds the edit's entry (its raw text, place and lines) under its name, in a store that holds no
/// entries or the entries of the edit's config file (`recordsFile`), and records that file's path
/// as the edit names it and relative to the home folder. Gives the entry it replaced, if one of
/// that name was there, so that the addition can be undone exactly. An entry of that name whose
/// text differs is never replaced: it is the only copy of a server turned off before.
Expected<std::optional<Entry>, AddError>
add(const ParkedEdit& edit, const std::filesystem::path& directory, const SwitchWriter::StepHook& hook = {});

/// Removes the entry of that name, if there is one, keeping the recorded path. Never fails: a
/// store that cannot be read or saved stays as it is.
void takeOut(std::string_view agent,
             std::string_view name,
             const std::filesystem::path& directory,
             const SwitchWriter::StepHook& hook = {});

/// Undoes `add`: puts back the entry it replaced, or takes the added one out. Never fails.
void undoAdd(std::string_view agent,
             std::string_view name,
             const std::optional<Entry>& replaced,
             const std::filesystem::path& directory);

/// The store file's text with one entry's raw text replaced (its other keys kept); nothing when
/// the text is not a store holding an entry of that name.
std::optional<std::string> text(std::string_view replacing, std::string_view raw, std::string_view storeText);

} // namespace torvik::ParkedStore

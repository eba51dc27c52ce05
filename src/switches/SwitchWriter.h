#pragma once

#include "model/SwitchPlan.h"
#include "platform/Date.h"
#include "platform/Expected.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Carries out a confirmed SwitchPlan: each planned file is replaced whole through a fresh
/// temporary file and a rename, only while its text is still the one the plan was made from, with
/// a timestamped backup of every agent file it replaces; parked entries go to the parked store.
/// A crash at any moment leaves each file either old or new, never a mix.
namespace torvik::SwitchWriter {

/// Why a change was not written; carries the change's path as the plan names it.
struct WriteError {
  enum class Kind : unsigned char {
    fileChanged,         ///< the file's text is no longer the text the plan was made from
    failed,              ///< any other failure while handling the change
    linkLoop,            ///< the file's symbolic links lead round in a loop
    linkToMissingFolder, ///< the file's symbolic link leads into a folder that does not exist
    storeUnreadable,     ///< the parked store that was to take an entry of the file cannot be read
    storeOfOtherFile,    ///< that store holds the entries of another config file (`folder`)
    storeKeepsAnother,   ///< that store keeps another server of the name (`folder`), turned off before
  };
  Kind kind = Kind::failed;
  std::string path;
  std::string folder;  ///< the missing folder a link leads into; the other config file of a store;
                       ///< the server's name of `storeKeepsAnother`
  std::string store{}; ///< the parked store file of the three kinds about the store

  static WriteError fileChanged(std::string path) { return {Kind::fileChanged, std::move(path), {}}; }
  static WriteError failed(std::string path) { return {Kind::failed, std::move(path), {}}; }
  static WriteError linkLoop(std::string path) { return {Kind::linkLoop, std::move(path), {}}; }
  static WriteError linkToMissingFolder(std::string path, std::string folder) {
    return {Kind::linkToMissingFolder, std::move(path), std::move(folder)};
  }
  static WriteError storeUnreadable(std::string path, std::string store) {
    return {Kind::storeUnreadable, std::move(path), {}, std::move(store)};
  }
  static WriteError storeOfOtherFile(std::string path, std::string store, std::string recorded) {
    return {Kind::storeOfOtherFile, std::move(path), std::move(recorded), std::move(store)};
  }
  static WriteError storeKeepsAnother(std::string path, std::string store, std::string name) {
    return {Kind::storeKeepsAnother, std::move(path), std::move(name), std::move(store)};
  }
  bool operator==(const WriteError&) const = default;
};

/// Why a path cannot be written through its symbolic links.
struct LinkProblem {
  enum class Kind : unsigned char { loop, missingFolder };
  Kind kind = Kind::loop;
  std::filesystem::path folder; ///< the folder a link leads into that does not exist
  bool operator==(const LinkProblem&) const = default;
};

/// Where a write to the path lands: the path with every symbolic link resolved, the last one too
/// when the file it names does not exist yet (a settings file linked into a dotfiles folder and
/// not made there yet is written there, and the link stays). A link into a folder that does not
/// exist, or links that lead round in a loop, are problems: the writer creates missing folders
/// only where the path itself names them, never at the far end of a link.
Expected<std::filesystem::path, LinkProblem> linkTarget(const std::filesystem::path& path);

/// What a plan's run did: the paths written, in plan order, and the first error, if any.
struct Outcome {
  std::vector<std::string> written;
  std::optional<WriteError> error;

  bool operator==(const Outcome&) const = default;
};

/// The points of a run after which its progress may be visible on disk. The crash-safety tests
/// stop the writer at each of them.
enum class Step : unsigned char {
  created,          ///< an exclusive-create write made its file
  bytesWritten,     ///< … wrote every byte to it
  synced,           ///< … gave it its mode and flushed it
  backupPlaced,     ///< a backup got its final name
  leftoversRemoved, ///< old temporary files of the target were deleted
  checkedAgain,     ///< the target still holds the planned-from text, right before the rename
  renamed,          ///< the new text replaced the target
  parkedAdded,      ///< an entry went into the parked store
  parkedTakenOut,   ///< an entry left the parked store
  hideFileEmptied,  ///< a hide file was reset
  pruned            ///< the backups folder was pruned
};

/// Called at each step; the default does nothing.
using StepHook = std::function<void(Step)>;

/// What happened to the file, in the user's words, for a sentence whose subject names the file
/// ("Cursor's file" + " changed while this was open, …").
std::string errorReason(const WriteError& error);

/// The error in the user's words, naming the first agent of the change whose path it carries:
/// "<agent>'s file changed while this was open, …", "<agent>'s file could not be written. …", or
/// what is wrong with its symbolic link.
std::string errorText(const WriteError& error, const SwitchPlan& plan);

/// The outcome in the user's words: nothing when every change was written; else the error's text
/// and, for a plan of several files, exactly which files were written before the error (there
/// is no rollback) and which were not, each named by its agent and its path ("~" for the home).
std::string outcomeText(const Outcome& outcome, const SwitchPlan& plan, std::string_view home);

/// How many backups the backups folder keeps.
inline constexpr std::size_t kBackupsKept = 60;

/// Runs the plan's changes in order and stops at the first failure; prunes the backups folder
/// after every run. Never fails as a whole.
Outcome apply(const SwitchPlan& plan,
              const std::filesystem::path& backups,
              const std::filesystem::path& parked,
              Date now,
              const StepHook& hook = {});

/// Writes one change's file (symbolic links resolved), keeping a backup of an agent file.
Expected<void, WriteError>
write(const SwitchChange& change, const std::filesystem::path& backups, Date now, const StepHook& hook = {});

/// Who a written file belongs to.
struct FileOwner {
  std::uint32_t user = 0;
  std::uint32_t group = 0;

  bool operator==(const FileOwner&) const = default;
};

/// The owner a file written at the path keeps: that of the file there now (links followed); for a
/// new file made by root, that of the folder it is made in, for whom a switch run under sudo makes
/// it. Nothing for a new file made by any other user: it is that user's.
std::optional<FileOwner> ownerFor(const std::filesystem::path& path);

/// The exclusive-create write: creates the file (which must not exist) with mode 0600, writes
/// every byte, gives it to `owner` where the process may (a user's file written by root stays the
/// user's; the group alone where only that may change), gives it `mode` and flushes it. After a
/// failure nothing is left at the path.
[[nodiscard]] bool writeNew(std::string_view bytes,
                            const std::filesystem::path& path,
                            std::uint16_t mode,
                            const StepHook& hook = {},
                            const std::optional<FileOwner>& owner = std::nullopt);

/// The name of a temporary file for the target, in the target's folder: "." + the target's
/// name + ".torvik-" + a new random UUID.
std::filesystem::path temporaryPath(const std::filesystem::path& target);

/// "<yyyyMMdd-HHmmss in local time>-<agent words>-<file name>": the agent label lower-cased,
/// its runs of characters other than letters and numbers turned into single hyphens.
std::string backupName(const std::filesystem::path& file, std::string_view agent, Date now);

/// Deletes the target's temporary files that are at least 60 seconds old. Never fails.
void removeLeftovers(const std::filesystem::path& target, Date now);

/// Deletes all but the last kBackupsKept names (in plain string order) of the folder. Never fails.
void prune(const std::filesystem::path& backups);

} // namespace torvik::SwitchWriter

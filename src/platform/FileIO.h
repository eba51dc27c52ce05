#pragma once

#include "platform/Expected.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace torvik::FileIO {

/// Why a file of our own could not be written.
struct WriteError {
  int errorNumber = 0;   ///< errno of the failing call
  std::string operation; ///< "create folder", "create", "write", "sync", "rename"
  std::string path;
  /// One line for the user: "<operation> <path>: <strerror>".
  std::string message() const;
};

/// How long a file written must last.
enum class Durability {
  powerCut,     ///< synced to the disk, so that it survives a power cut
  untilRestart, ///< not synced: what it says is void after a restart of the computer anyway
};

/// Writes a file of our own atomically: a temporary file created exclusively with `mode` in the
/// same folder, written, synced (as `durability` asks) and renamed over the target. Missing parent
/// folders are created with mode 0700. Temporary files of the target that a killed write left
/// behind are deleted once they are a minute old. Nothing on success.
std::optional<WriteError> writeAtomically(const std::filesystem::path& path,
                                          std::string_view bytes,
                                          mode_t mode = 0600,
                                          Durability durability = Durability::powerCut);

/// Writes every byte to the descriptor, retrying interrupted and partial writes; true when all
/// were written.
bool writeAll(int fd, std::string_view bytes);

/// Flushes a folder's entries to the disk, so that a file created or renamed in it survives a
/// power cut; true when that succeeded.
bool syncFolder(const std::filesystem::path& folder);

/// Moves the file into the folder under `name` without ever replacing a file that is there: on a
/// clash the name gets "-2", "-3", … before its extension ("a.json" → "a-2.json"), up to 1000
/// names. The rename is flushed to the disk. The final path, or nothing when the file could not
/// be moved (errno says why; the file is then where it was).
std::optional<std::filesystem::path> renameToFreeName(const std::filesystem::path& from,
                                                      const std::filesystem::path& folder,
                                                      const std::string& name);

/// Creates the folder and its missing parents with `mode`; true when it exists afterwards.
bool ensureDirectory(const std::filesystem::path& path, mode_t mode = 0700);

/// Whether a private folder may be reached through a symbolic link.
enum class LinkPolicy { follow, refuse };

/// Makes a folder of our own private: creates it (and missing parents) with mode 0700, opens it,
/// checks that it is a folder owned by the user the process runs as, and sets its mode to 0700
/// on the opened descriptor. A folder owned by someone else is refused and left as it is (a
/// chmod of the path would change whatever a link or a swapped entry points at). With
/// `LinkPolicy::refuse` a symbolic link as the last component is refused too. Nothing on success.
std::optional<WriteError> ensurePrivateDirectory(const std::filesystem::path& path,
                                                 LinkPolicy links = LinkPolicy::follow);

struct ReadOptions {
  std::size_t maxBytes = 16 * 1024 * 1024; ///< files larger than this are refused
  bool followLinks = true;                 ///< false: a symbolic link is refused
};

/// Why a file could not be read.
struct ReadError {
  /// errno of the failing call: EISDIR for a folder, EFBIG past the size limit; 0 when the path
  /// names neither a regular file nor a folder (a FIFO, a device, a socket).
  int errorNumber = 0;
  /// The system's description of the error, or "Not a regular file".
  std::string description() const;
};

/// Reads a regular file whole. Never blocks on a FIFO or device (they are refused), and refuses
/// files over the size limit.
Expected<std::string, ReadError> readRegularFile(const std::filesystem::path& path, ReadOptions options = {});

} // namespace torvik::FileIO

#pragma once

#include "platform/Date.h"
#include "status/AgentAsk.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// The ask mailbox: one JSON request file per agent request in the asks folder, written by
/// torvik-mcp and read (strictly) by the application.
namespace torvik::AskBox {

inline constexpr std::size_t kMaxFileBytes = 4096;
/// A write is refused when this many request files already wait.
inline constexpr std::size_t kMaxWaiting = 10;
inline constexpr std::size_t kMaxServerCharacters = 200;
inline constexpr std::size_t kMaxReasonCharacters = 200;
inline constexpr std::size_t kMaxToolCharacters = 200;
inline constexpr std::size_t kMaxAgentCharacters = 40;
/// A request older than this (seconds) has expired.
inline constexpr int64_t kExpirySeconds = 86400;
/// A request dated further ahead than this (seconds) is not acceptable.
inline constexpr int64_t kFutureSkewSeconds = 300;

/// Why a request could not be stored; callers word it.
enum class Refusal {
  full,          ///< kMaxWaiting requests already wait
  cannotWrite,   ///< the folder cannot be made, is not a private folder of ours, or refused the file
  serverTooLong, ///< the server name is longer than the reader accepts
  toolTooLong,   ///< the tool name is longer than the reader accepts
  tooLarge,      ///< the request file would exceed kMaxFileBytes
  notAcceptable, ///< some other field the reader would refuse (an id that is no UUID, a bad reason)
};

/// A request together with the name of the file it was found in, exactly as listed, so that
/// the file can be removed later even when its name differs in case from the id.
struct FoundAsk {
  AgentAsk ask;
  std::string fileName;
  bool operator==(const FoundAsk&) const = default;
};

/// What the folder holds.
struct Contents {
  std::vector<FoundAsk> asks;        ///< acceptable waiting requests, oldest first (asked, then written)
  std::vector<FoundAsk> expired;     ///< requests older than a day, in name order
  std::vector<std::string> rejected; ///< names of entries that are not acceptable, in name order
};

/// True for 8-4-4-4-12 hexadecimal digits, either case.
bool isUUID(std::string_view text);

/// True for "<UUID>.json", the names that count as request files.
bool isRequestFileName(std::string_view name);

/// The request file's content: compact JSON, keys sorted, "/" escaped.
std::string encode(const AgentAsk& ask);

/// Reads one request file strictly; nothing when it is not acceptable. The file must be a
/// regular file of the user the process runs as, without group or other permission bits.
std::optional<AgentAsk> readOne(const std::filesystem::path& file);
/// As above, with the owner that the file must have.
std::optional<AgentAsk> readOne(const std::filesystem::path& file, uid_t owner);

/// Reads the folder at `now`; a folder that cannot be listed is an empty mailbox.
Contents read(const std::filesystem::path& folder, Date now);
/// As above, with the owner that request files must have.
Contents read(const std::filesystem::path& folder, Date now, uid_t owner);

/// Stores one request; nothing on success. The request is checked against the reader's limits
/// first, so that nothing is stored that the application would reject and delete unseen. The
/// folder must be a folder of ours (a symbolic link or a folder owned by someone else is
/// refused, never changed). The file appears under its final name only when complete, and never
/// replaces an existing file.
std::optional<Refusal> write(const AgentAsk& ask, const std::filesystem::path& folder);

} // namespace torvik::AskBox

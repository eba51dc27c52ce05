#pragma once

#include "model/ServerConfig.h"
#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Putting torvik's tool filter in front of a server entry of a JSON agent config and taking it
/// away again: which entries can take it, the name of each entry's hide file, and the in-place
/// rewrite of the entry's `command` and `args` (every other byte of the file kept).
namespace torvik::ToolFilter {

/// Why an entry could not be rewritten.
enum class FilterErrorKind : std::uint8_t {
  cannotEdit, ///< the entry is not there in the expected shape, or the text cannot be edited
  failedCheck ///< the edited text changed more than the entry's command and arguments
};

/// Why an entry could not be rewritten, with what was met and where, when that can be said.
struct FilterError : EditFailure<FilterErrorKind> {
  using enum FilterErrorKind;
  using EditFailure::EditFailure;
};

/// The new text, or why there is none.
using Edit = Expected<std::string, FilterError>;

/// A server's command and arguments as its entry declares them.
struct Launch {
  std::string command;
  std::vector<std::string> arguments;

  bool operator==(const Launch&) const = default;
};

/// The key of the object holding the agent's servers, for an entry of the agent's registered file
/// that is not built in: "mcpServers" for Cursor, Claude Desktop, Windsurf and Cline, "servers"
/// for VS Code; nothing for every other agent or entry.
std::optional<std::string> serversKey(std::string_view agent, std::string_view configID, bool builtin);

/// Whether the filter can be put in front of the entry: not filtered yet, on, stdio, with a
/// command given as a string, in a file of an agent that has a servers key.
bool canSetUp(const ServerConfig& config);

/// Whether agents can start the helper from the path: an executable regular file that lies in
/// none of `temporaryRoots` (the path itself or where its links lead), which would be gone after
/// the next restart.
bool isUsableHelper(const std::string& path, const std::vector<std::filesystem::path>& temporaryRoots);

/// The temporary places of the running application: /tmp (where an AppImage mounts itself, under
/// /tmp/.mount_…) and the session's `tmpdir` ($TMPDIR), when set.
std::vector<std::filesystem::path> temporaryRoots(const char* tmpdir);

/// The hide file of an agent's entry in the filter folder: slug(agent) + "--" + slug(server) +
/// "-" + FNV-1a 32 of agent, U+001F and server in lower-case hex + ".json".
std::string hideFile(std::string_view agent, std::string_view server, const std::filesystem::path& directory);

/// The entry's command (a non-empty string) and arguments (missing, or an array of strings).
Expected<Launch, FilterError> launch(std::string_view text, std::string_view key, std::string_view server);

/// The text with the entry's `command` and `args` replaced (or added), the arguments on one line.
Edit setting(std::string_view text,
             std::string_view key,
             std::string_view server,
             const std::string& command,
             const std::vector<std::string>& arguments);

/// True when `after` differs from `before` only in the entry's command and arguments, which are
/// the ones given.
bool verify(std::string_view before,
            std::string_view after,
            std::string_view key,
            std::string_view server,
            const std::string& command,
            const std::vector<std::string>& arguments);

/// The text with a wrapped entry starting its real server again.
Edit unwrapped(std::string_view text, std::string_view key, std::string_view server);

/// The text of one parked entry's JSON value, unwrapped; nothing when it is not a wrapped entry.
std::optional<std::string> unwrappedEntry(std::string_view raw);

/// The failure reason of a filtered entry whose helper is gone; the path is shown with the home
/// folder as "~".
std::string helperMissingReason(std::string_view helper, std::string_view home);

} // namespace torvik::ToolFilter

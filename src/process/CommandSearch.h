#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Finding the executable a command names: the one executable check and the one walk of a search
/// path, shared by the probes' resolver and the filter proxy.
namespace torvik::CommandSearch {

/// True when the path names a regular file (links followed) that the real user may execute.
using ExecutableCheck = std::function<bool(const std::string& path)>;

/// The check on the file system: a regular file with execute permission for the real user.
bool isExecutableFile(const std::string& path);

/// The folders of a PATH value, in order; empty entries are left out (they do not stand for the
/// current folder here).
std::vector<std::string> splitSearchPath(std::string_view value);
/// The folders of a PATH value that are absolute paths, in order. Empty entries, "." and other
/// relative ones would look in the current folder, whatever that is for the process at hand.
std::vector<std::string> absoluteSearchPath(std::string_view value);
/// The folders joined by ':'.
std::string joinSearchPath(const std::vector<std::string>& folders);

/// The first "<folder>/<command>" that passes the check, in the folders' order.
std::optional<std::string> firstExecutable(std::string_view command,
                                           const std::vector<std::string>& folders,
                                           const ExecutableCheck& isExecutable);

} // namespace torvik::CommandSearch

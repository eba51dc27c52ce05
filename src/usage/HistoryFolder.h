#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace torvik::HistoryFolder {

/// The entries below `root`, at any depth, that `keep` accepts, in the order the folders list
/// them. Hidden files and folders (names starting with ".") are skipped, symbolic links to
/// folders are not followed, and folders that cannot be read are passed over. A missing root
/// gives nothing.
std::vector<std::filesystem::path>
find(const std::filesystem::path& root,
     const std::function<bool(const std::filesystem::directory_entry&)>& keep);

} // namespace torvik::HistoryFolder

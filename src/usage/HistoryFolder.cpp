/*
 * Walks a folder tree without throwing on file system errors: one that stops the walk ends it with
 * the entries found so far.
 */
#include "usage/HistoryFolder.h"

#include <system_error>

namespace torvik::HistoryFolder {

std::vector<std::filesystem::path>
find(const std::filesystem::path& root,
     const std::function<bool(const std::filesystem::directory_entry&)>& keep) {
  namespace fs = std::filesystem;
  std::vector<fs::path> found;
  std::error_code error;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().filename().native().starts_with('.')) {
      // Skipping the entry alone would still descend into a hidden folder; this keeps its contents
      // out too.
      it.disable_recursion_pending();
      continue;
    }
    if (keep(*it)) {
      found.push_back(it->path());
    }
  }
  return found;
}

} // namespace torvik::HistoryFolder

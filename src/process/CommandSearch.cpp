/*
 * Turns a PATH value into a list of folders and walks such a list for the first folder that holds
 * a runnable command. Splitting drops empty entries, and the later steps rely on it: they read a
 * folder's first or last character without testing for emptiness.
 */
#include "process/CommandSearch.h"

#include <sys/stat.h>
#include <unistd.h>

namespace torvik::CommandSearch {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // Folders usually carry execute permission too, so access() alone would accept one.
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> splitSearchPath(std::string_view value) {
  std::vector<std::string> folders;
  std::size_t begin = 0;
  // With "/bin:" the last round begins at 5, the size of the value: it finds no colon, adds
  // nothing and leaves the loop.
  while (begin <= value.size()) {
    const auto colon = value.find(':', begin);
    const auto end = colon == std::string_view::npos ? value.size() : colon;
    if (end > begin) {
      folders.emplace_back(value.substr(begin, end - begin));
    }
    if (colon == std::string_view::npos) {
      break;
    }
    begin = colon + 1;
  }
  return folders;
}

std::vector<std::string> absoluteSearchPath(std::string_view value) {
  std::vector<std::string> folders = splitSearchPath(value);
  std::erase_if(folders, [](const std::string& folder) { return folder.front() != '/'; });
  return folders;
}

std::string joinSearchPath(const std::vector<std::string>& folders) {
  std::string joined;
  for (const auto& folder : folders) {
    if (!joined.empty()) {
      joined += ':';
    }
    joined += folder;
  }
  return joined;
}

std::optional<std::string> firstExecutable(std::string_view command,
                                           const std::vector<std::string>& folders,
                                           const ExecutableCheck& isExecutable) {
  for (const auto& folder : folders) {
    std::string candidate = folder;
    if (candidate.back() != '/') {
      candidate += '/';
    }
    candidate += command;
    if (isExecutable(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

} // namespace torvik::CommandSearch

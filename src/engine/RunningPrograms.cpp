/*
 * Finds which programs run by reading the exe links under a proc folder. executables walks the
 * all-digit folder names and executable goes straight to one process id; both rely on
 * readExecutable, which answers an unreadable link with nothing instead of an error.
 */
#include "engine/RunningPrograms.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <set>
#include <unistd.h>

namespace torvik {

namespace {

// The target of an exe link; a program replaced on disk since it started keeps its path.
std::optional<std::string> readExecutable(const std::filesystem::path& link) {
  char buffer[4096];
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  // readlink cuts a long target without telling, so a length that fills the buffer may mean a
  // truncated path and is dropped along with errors.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
    return std::nullopt;
  }
  std::string path(buffer, static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) {
    path.resize(path.size() - kDeleted.size());
  }
  if (path.empty() || path.front() != '/') {
    return std::nullopt;
  }
  return path;
}

} // namespace

std::vector<std::string> ProcRunningPrograms::executables() const {
  // Several processes can run one program; the set keeps its path once and makes the result
  // sorted.
  std::set<std::string> found;
  DIR* folder = ::opendir(m_root.c_str());
  if (folder == nullptr) {
    return {};
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(),
                                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      continue;
    }
    if (auto path = readExecutable(m_root / name / "exe")) {
      found.insert(std::move(*path));
    }
  }
  ::closedir(folder);
  return {found.begin(), found.end()};
}

std::optional<std::string> ProcRunningPrograms::executable(int32_t pid) const {
  if (pid <= 0) {
    return std::nullopt;
  }
  return readExecutable(m_root / std::to_string(pid) / "exe");
}

} // namespace torvik

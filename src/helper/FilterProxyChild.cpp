#include "helper/FilterProxyChild.h"

#include "helper/FilterProxy.h"
#include "process/CommandSearch.h"

#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace torvik::FilterProxy {

namespace {

constexpr const char* kDefaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// What stands at a path that did not pass the executable check, in the shell's terms.
Unresolved unrunnable(const std::string& shown, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {kNotFoundStatus, "could not find " + shown};
  }
  if (S_ISDIR(info.st_mode)) {
    return {kNotExecutableStatus, shown + " is a folder, not a program"};
  }
  return {kNotExecutableStatus, shown + " is not executable"};
}

} // namespace

Expected<std::string, Unresolved> resolve(const std::string& command, const char* pathVariable) {
  if (command.empty()) {
    return Unexpected(Unresolved{kNotFoundStatus, "could not find " + command});
  }
  if (command.find('/') != std::string::npos) {
    std::filesystem::path path(command);
    if (path.is_relative()) {
      std::error_code error;
      path = std::filesystem::current_path(error) / path;
    }
    std::string normal = path.lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') {
      normal.pop_back();
    }
    if (CommandSearch::isExecutableFile(normal)) {
      return normal;
    }
    return Unexpected(unrunnable(command, normal));
  }
  const std::string_view search = pathVariable != nullptr ? pathVariable : kDefaultSearchPath;
  // Never the current folder: an agent starts the filter from wherever it runs, a project's
  // folder included.
  const auto folders = CommandSearch::absoluteSearchPath(search);
  if (auto found = CommandSearch::firstExecutable(command, folders, CommandSearch::isExecutableFile)) {
    return std::move(*found);
  }
  // Folders of that name are passed over, as a shell does; a file without the permission is named.
  const auto plainFile = CommandSearch::firstExecutable(command, folders, [](const std::string& candidate) {
    struct stat info {};
    return ::stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  });
  if (plainFile) {
    return Unexpected(Unresolved{kNotExecutableStatus, *plainFile + " is not executable"});
  }
  return Unexpected(Unresolved{kNotFoundStatus, "could not find " + command});
}

int statusOf(const std::optional<Termination>& end) {
  return end && end->reason == Termination::Reason::exit ? end->status : 1;
}

} // namespace torvik::FilterProxy

#pragma once

#include "platform/Expected.h"
#include "status/TorvikStatus.h"

#include <string>
#include <utility>

namespace torvik {

/// Why reading status.json gave no status.
struct StatusLoadFailure {
  enum class Kind {
    missing,    ///< no file exists at the status file's path
    unreadable, ///< the file exists but could not be read or decoded
  };
  Kind kind = Kind::missing;
  std::string path;
  std::string detail; ///< unreadable: the error's human-readable description

  bool operator==(const StatusLoadFailure&) const = default;

  static Unexpected<StatusLoadFailure> missing(std::string path) {
    return Unexpected(StatusLoadFailure{Kind::missing, std::move(path), {}});
  }
  static Unexpected<StatusLoadFailure> unreadable(std::string path, std::string detail) {
    return Unexpected(StatusLoadFailure{Kind::unreadable, std::move(path), std::move(detail)});
  }
};

/// The outcome of reading status.json, which every report of torvik-mcp starts from: the decoded
/// status, or why there is none.
using StatusLoad = Expected<TorvikStatus, StatusLoadFailure>;

} // namespace torvik

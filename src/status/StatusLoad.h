#pragma once

#include "status/TorvikStatus.h"

#include <string>
#include <utility>
#include <variant>

namespace torvik {

/// The outcome of reading status.json, which every report of torvik-mcp starts from.
struct StatusLoad {
  /// No file exists at the status file's path.
  struct Missing {
    std::string path;
    bool operator==(const Missing&) const = default;
  };
  /// The file exists but could not be read or decoded.
  struct Unreadable {
    std::string path;
    std::string detail; ///< the error's human-readable description
    bool operator==(const Unreadable&) const = default;
  };

  std::variant<Missing, Unreadable, TorvikStatus> value;

  bool operator==(const StatusLoad&) const = default;

  static StatusLoad missing(std::string path) { return {Missing{std::move(path)}}; }
  static StatusLoad unreadable(std::string path, std::string detail) {
    return {Unreadable{std::move(path), std::move(detail)}};
  }
  static StatusLoad loaded(TorvikStatus status) { return {std::move(status)}; }

  /// The decoded status, or null when the file was missing or unreadable.
  const TorvikStatus* status() const { return std::get_if<TorvikStatus>(&value); }
};

} // namespace torvik

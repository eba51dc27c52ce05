#pragma once

#include "platform/FileIO.h"
#include "process/ChildMarker.h"
#include "process/ProcessTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// The record of a process's live children, kept in torvik's data folder: when torvik is killed
/// (SIGKILL, the out-of-memory killer) the kernel ends its children with it, but not what they
/// started, and the next start reads the record to end that (`LeftoverChildren`).
struct ChildRecord {
  ChildMarker::Instance parent;     ///< the process whose children these are
  std::vector<TreeMember> children; ///< each by pid and start time in clock ticks since boot
  /// The orphans from its servers' trees it had taken in, likewise: a daemon that dropped its
  /// server's mark can be found by nothing else. Written only when there are some.
  std::vector<TreeMember> adopted = {};

  bool operator==(const ChildRecord&) const = default;

  /// The record as JSON, keys sorted.
  std::string encode() const;
  /// Nothing for a text that is not such a record, whole: a damaged record names no process.
  static std::optional<ChildRecord> decode(std::string_view text);
  /// The record in that file; nothing when there is none or it cannot be read.
  static std::optional<ChildRecord> read(const std::filesystem::path& path);
  /// Writes the record atomically with mode 0600. Not synced to the disk: after a restart of the
  /// computer no recorded child lives, and a record is written at every start of a child.
  std::optional<FileIO::WriteError> write(const std::filesystem::path& path) const;
};

} // namespace torvik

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
///
/// Each kind of entry says how the next start tells that a process is still the one recorded:
/// pid and start time name one process within one boot (hence the boot id), and a child must
/// also still carry the mark it was given. A new kind of entry is a list of its own, with its
/// own rule, so that no older rule ever applies to it.
struct ChildRecord {
  /// A child this process started, with the mark it gave it (`ChildMarker::next`).
  struct Child {
    TreeMember process;
    std::string mark;
    bool operator==(const Child&) const = default;
  };

  std::string boot;             ///< the boot the record was written in (`BootTicks::bootId`)
  ChildMarker::Instance parent; ///< the process whose children these are
  std::vector<Child> children;  ///< ended only while they still carry their mark
  /// Orphans of the children's trees that this process took in, which may carry no mark (a
  /// daemon that started with an environment of its own): trusted by pid and start time within
  /// the recorded boot, where such an orphan is once this process is gone
  /// (`LeftoverChildren::end`).
  std::vector<TreeMember> adopted;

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

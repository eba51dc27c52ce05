#pragma once

#include "process/ChildRecord.h"
#include "process/ProcessTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unicode/timezone.h>
#include <vector>

/// What processes that are gone left running: their children's trees, once the kernel ended the
/// children themselves (their parent-death signal), and the daemons they started.
namespace torvik::LeftoverChildren {

/// The processes ended for one earlier run, the process that left them.
struct Ended {
  ChildMarker::Instance run;
  std::vector<TreeMember> processes;
  bool operator==(const Ended&) const = default;
};

/// Ends what earlier runs of this data folder left running, with everything those processes
/// started:
/// - every process of this user whose environment carries the mark (`ChildMarker`) of a process
///   that no longer runs, whatever the record says (a record that names no child hides nothing):
///   of the recorded run, and of any run where the process's HOME is `home` (the data folder
///   follows HOME; a run over another data folder, another user's or a test's, is left alone);
/// - from the record, when it was written in this boot (`boot`) by a process that no longer
///   runs: each child that is still the process it was and still carries the mark it was given,
///   with its group, and each orphan it took in that is still the process it was, of this user,
///   and placed as such an orphan is (started after that process, now the child of one that
///   started before it: the kernel hands an orphan on to an ancestor of the process that ends).
/// Never this process or one it descends from, never a process that merely has a recorded pid now
/// (start times are compared, signals go through pidfds), nothing of a run that still goes on, and
/// nothing of the record from another boot. Freezes, then kills, and waits a moment for them to
/// go. Returns what it ended, by the run that left it, in the order the runs were found.
std::vector<Ended> end(const std::optional<ChildRecord>& record,
                       const std::string& boot,
                       const std::string& home,
                       ProcessTable& table);

/// The line that tells whoever started torvik what `end` did, with each run's start in `zone`;
/// nothing when it ended nothing. `bootSecondsSince1970` and `ticksPerSecond` turn start ticks into
/// a time of day; without the boot time a run is named by its pid alone.
std::optional<std::string> report(const std::vector<Ended>& ended,
                                  std::optional<int64_t> bootSecondsSince1970,
                                  uint64_t ticksPerSecond,
                                  const icu::TimeZone& zone);

} // namespace torvik::LeftoverChildren

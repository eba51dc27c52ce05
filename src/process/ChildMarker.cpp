#include "process/ChildMarker.h"

#include "platform/Numbers.h"
#include "process/ProcProcessTable.h"

#include <atomic>
#include <limits>
#include <unistd.h>

namespace torvik::ChildMarker {

std::optional<Instance> self() {
  const pid_t pid = ::getpid();
  const auto stat = ProcProcessTable::readStat(pid);
  if (!stat) {
    return std::nullopt;
  }
  return Instance{pid, stat->started};
}

std::string next() {
  static std::atomic<uint64_t> serial{0};
  const auto instance = self();
  // "<pid>-<start ticks>-<serial>"; a process that cannot read its own start time marks with 0,
  // which names no process, so nothing it leaves is ever taken for another's.
  return Numbers::text(instance ? instance->pid : 0) + "-" +
         Numbers::text(instance ? instance->started.ticks : uint64_t{0}) + "-" + Numbers::text(++serial);
}

std::optional<Instance> instanceOf(std::string_view mark) {
  const auto first = mark.find('-');
  const auto second = first == std::string_view::npos ? first : mark.find('-', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const auto pid = Numbers::parseInt(mark.substr(0, first));
  const auto ticks = Numbers::parseInt(mark.substr(first + 1, second - first - 1));
  const auto serial = Numbers::parseInt(mark.substr(second + 1));
  if (!pid || !ticks || !serial || *pid <= 0 || *pid > std::numeric_limits<pid_t>::max() || *ticks < 0 ||
      *serial <= 0) {
    return std::nullopt;
  }
  return Instance{static_cast<pid_t>(*pid), StartTime{static_cast<uint64_t>(*ticks)}};
}

} // namespace torvik::ChildMarker

#include "process/BootTicks.h"

#include "process/ProcFile.h"

#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace torvik::BootTicks {

StartTime now() {
  timespec clock{};
  ::clock_gettime(CLOCK_BOOTTIME, &clock);
  const uint64_t nanoseconds =
      static_cast<uint64_t>(clock.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(clock.tv_nsec);
  return StartTime{nanoseconds / (1'000'000'000ULL / perSecond())};
}

uint64_t perSecond() {
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<uint64_t>(ticks) : 100;
}

std::optional<int64_t> bootSecondsSince1970() {
  const auto text = readProcFile(AT_FDCWD, "/proc/stat");
  if (!text) {
    return std::nullopt;
  }
  const auto at = text->find("\nbtime ");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const std::string_view rest = std::string_view(*text).substr(at + 7);
  int64_t seconds = 0;
  const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
  if (parsed.ec != std::errc() || parsed.ptr == rest.data()) {
    return std::nullopt;
  }
  return seconds;
}

} // namespace torvik::BootTicks

/*
 * Reads the kernel's boot clock, tick rate, boot time and boot id, and puts them in the forms that
 * process start times and records use. Values read from /proc come back empty when the file or its
 * text does not fit.
 */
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
  // At 100 ticks per second a tick is 10,000,000 ns, so 12.345 s gives 1234: the division rounds
  // down.
  return StartTime{nanoseconds / (1'000'000'000ULL / perSecond())};
}

uint64_t perSecond() {
  const long ticks = ::sysconf(_SC_CLK_TCK);
  // The fallback also keeps the divisor in now() from being zero or negative.
  return ticks > 0 ? static_cast<uint64_t>(ticks) : 100;
}

std::optional<int64_t> bootSecondsSince1970() {
  const auto text = readProcFile(AT_FDCWD, "/proc/stat");
  if (!text) {
    return std::nullopt;
  }
  // The leading newline ties the match to the start of a line; the 7 skipped below is the length
  // of this text.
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

std::optional<std::string> bootId() {
  const auto text = readProcFile(AT_FDCWD, "/proc/sys/kernel/random/boot_id");
  return text ? bootIdFrom(*text) : std::nullopt;
}

std::optional<std::string> bootIdFrom(std::string_view text) {
  if (!text.empty() && text.back() == '\n') {
    text.remove_suffix(1);
  }
  constexpr std::size_t kLength = 36;
  if (text.size() != kLength) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kLength; ++i) {
    const char c = text[i];
    // The dashes split the 32 digits into groups of 8, 4, 4, 4 and 12.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return std::nullopt;
    }
  }
  return std::string(text);
}

} // namespace torvik::BootTicks

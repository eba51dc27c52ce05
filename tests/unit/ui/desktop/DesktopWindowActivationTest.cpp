/*
 * Checks which startup IDs give a time: the digits after the last _TIME must run to the end and
 * make a nonzero number that fits in 32 bits.
 */
#include "ui/desktop/DesktopWindowActivation.h"

#include <gtest/gtest.h>

namespace torvik::desktop_window_activation_test {
namespace {

TEST(DesktopWindowActivation, ReadsTheTimeOfAStartupID) {
  struct Case {
    const char* token;
    std::optional<uint32_t> time;
  };
  // 4294967295 is the largest uint32_t and still passes; 99999999999 is beyond it and gives
  // nullopt.
  const Case cases[] = {
      {"dunst-1234-host-0_TIME98765", 98765},
      {"_TIME1", 1},
      {"kwin_TIME4294967295", 4294967295u},
      {"a_TIME12_TIME34", 34},
      {"", std::nullopt},
      {"an-xdg-activation-token", std::nullopt},
      {"x_TIME", std::nullopt},
      {"x_TIME0", std::nullopt},
      {"x_TIME12abc", std::nullopt},
      {"x_TIME99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(DesktopWindowActivation::startupTime(c.token), c.time);
  }
}

} // namespace
} // namespace torvik::desktop_window_activation_test

/*
 * Examines the built torvik-widgets executable from outside, with no usable display. One test
 * searches its dynamic section and symbols, read through a shell pipe, for libraries and classes
 * it must not contain. The others run it with arguments or an environment that must make it end
 * early, and leave the check of status and outputs to the shared harness. Each of these runs gets
 * its own home, which must still be empty afterwards.
 */
#include "TorvikMcpHarness.h"
#include "support/TempHome.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace torvik::torvik_widgets_binary_test {
namespace {

// The command's exit status is dropped and a failed start gives an empty string, so a caller has
// to look for text that must be present before it concludes anything from text that is absent.
std::string outputOf(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {};
  }
  std::string output;
  std::array<char, 4096> buffer{};
  while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    output.append(buffer.data(), got);
  }
  ::pclose(pipe);
  return output;
}

TEST(TorvikWidgetsBinary, LinksNeitherTheEngineNorTheProbesNorSqlite) {
  const std::string widgets = TORVIK_WIDGETS_PATH;
  const std::string dynamic = outputOf("readelf -d '" + widgets + "' 2>&1");
  ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
  // Qt6Widgets is named in full because other Qt libraries are allowed here.
  for (const char* forbidden : {"curl", "sqlite", "ssl", "crypto", "plist", "Qt6Widgets"}) {
    EXPECT_EQ(dynamic.find(forbidden), std::string::npos) << forbidden << " is linked:\n" << dynamic;
  }
  // The core is linked statically: its layers show in the symbols.
  const std::string symbols = outputOf("nm -C '" + widgets + "' 2>&1");
  // Proves that there are symbols to search: in a stripped executable the names below would be
  // absent too.
  ASSERT_NE(symbols.find("torvik::TorvikWidgetSnapshot::decode"), std::string::npos);
  for (const char* forbidden : {"torvik::HealthMonitor", "torvik::StdioProbe", "torvik::ConfigDiscovery"}) {
    EXPECT_EQ(symbols.find(forbidden), std::string::npos) << forbidden << " is linked";
  }
}

TEST(TorvikWidgetsBinary, AnswersHelpVersionAndUnknownOptionsWithoutADisplay) {
  const std::string version = std::string("torvik-widgets ") + TORVIK_VERSION + "\n";
  // An unknown argument wins over both --version and --help, unlike in torvik-mcp, where help
  // wins. A known one such as --demo does not disturb --version.
  const e2e::CommandLineAnswer cases[] = {
      {{"--version"}, 0, version, ""},
      {{"--demo", "--version"}, 0, version, ""},
      {{"--help"}, 0, "usage: torvik-widgets [--demo]", ""},
      {{"--bogus"}, 64, "", "torvik-widgets: unknown argument: --bogus\nusage: torvik-widgets"},
      {{"--version", "--bogus"}, 64, "", "torvik-widgets: unknown argument: --bogus\nusage: torvik-widgets"},
      {{"--help", "--bogus"}, 64, "", "torvik-widgets: unknown argument: --bogus\nusage: torvik-widgets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // Made anew for each case, so the emptiness check speaks of this run alone.
    test::TempHome home;
    // No display and no session bus: an answer that is not given up front fails or starts.
    const std::string output =
        e2e::expectAnswer(TORVIK_WIDGETS_PATH, c,
                          e2e::environmentWith({{"HOME", home.path().string()},
                                                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                                                {"DISPLAY", std::nullopt},
                                                {"WAYLAND_DISPLAY", std::nullopt},
                                                {"QT_QPA_PLATFORM", std::nullopt}}));
    // expectAnswer looks only at the start of the output; the mention of --version comes after the
    // usage text compared there.
    if (c.arguments == std::vector<std::string>{"--help"}) {
      EXPECT_NE(output.find("--version"), std::string::npos) << output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the home was written to";
  }
}

// Where no display opens, or Qt has no plugin for the platform named, it says which instead of
// letting Qt abort it.
TEST(TorvikWidgetsBinary, SaysWhichDisplayOrPlatformCannotBeOpenedInsteadOfStarting) {
  // The platform comes last with a default so that rows can omit it. The third row keeps the first
  // one's display :999 yet expects the platform message, so the platform has to be judged before
  // the display.
  const struct {
    std::optional<std::string> display;
    std::string said;
    std::optional<std::string> platform = std::nullopt;
  } cases[] = {
      {":999", "torvik-widgets: cannot open the display :999\n"},
      {std::nullopt, "torvik-widgets: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
      {":999",
       "torvik-widgets: cannot open the platform bogus (Qt has no platform plugin of that name; it has ",
       "bogus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    test::TempHome home;
    // The status is 1, not 64: the argument is accepted and opening the display fails. Only the
    // start of the message is compared, so the third text can stop before the list of plugins,
    // which depends on the installation.
    e2e::expectAnswer(TORVIK_WIDGETS_PATH, {{"--gallery"}, 1, "", c.said},
                      e2e::environmentWith({{"HOME", home.path().string()},
                                            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                                            {"DISPLAY", c.display},
                                            {"WAYLAND_DISPLAY", std::nullopt},
                                            {"XDG_SESSION_TYPE", std::nullopt},
                                            {"QT_QPA_PLATFORM", c.platform}}));
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the home was written to";
  }
}

} // namespace
} // namespace torvik::torvik_widgets_binary_test

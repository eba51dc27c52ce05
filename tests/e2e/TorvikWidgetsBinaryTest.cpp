#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace torvik::torvik_widgets_binary_test {
namespace {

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
  for (const char* forbidden : {"curl", "sqlite", "ssl", "crypto", "plist", "Qt6Widgets"}) {
    EXPECT_EQ(dynamic.find(forbidden), std::string::npos) << forbidden << " is linked:\n" << dynamic;
  }
  // The core is linked statically: its layers show in the symbols.
  const std::string symbols = outputOf("nm -C '" + widgets + "' 2>&1");
  ASSERT_NE(symbols.find("torvik::TorvikWidgetSnapshot::decode"), std::string::npos);
  for (const char* forbidden : {"torvik::HealthMonitor", "torvik::StdioProbe", "torvik::ConfigDiscovery"}) {
    EXPECT_EQ(symbols.find(forbidden), std::string::npos) << forbidden << " is linked";
  }
}

} // namespace
} // namespace torvik::torvik_widgets_binary_test

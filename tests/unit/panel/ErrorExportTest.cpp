#include "panel/ErrorExport.h"

#include "status/StatusReport.h"
#include "support/PlantedNames.h"

#include <gtest/gtest.h>
#include <memory>

namespace torvik::error_export_test {
namespace {

TorvikStatus::Server errorExportServer(const std::string& name, const std::string& reason) {
  TorvikStatus::Server server;
  server.name = name;
  server.state = "broken";
  server.status = "broken";
  server.needsAttention = true;
  server.reason = reason;
  TorvikStatus::Source source;
  source.agent = "Cursor";
  source.configPath = "/home/u/.cursor/mcp.json";
  source.transport = "stdio";
  source.target = "npx -y server";
  source.state = "broken";
  source.failure = reason;
  server.sources.push_back(source);
  return server;
}

std::string errorExportJoined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line + "\n";
  }
  return text;
}

// 2026-05-28 19:05 UTC.
const Date kErrorExportNow = dateFromSecondsSince1970(1'779'995'100);

TEST(ErrorExport, PreambleSaysOneServerOrSeveralAndTheListingFollowsWhole) {
  const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  struct Case {
    const char* name;
    int servers;
    const char* sentence;
  };
  const std::vector<Case> cases = {
      {"none", 0, nullptr},
      {"one", 1, "The server below is failing its startup check \u2014 please help me diagnose and fix it."},
      {"two", 2,
       "The servers below are failing their startup checks \u2014 please help me diagnose and fix them."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TorvikStatus status;
    status.summary = "3 servers";
    status.generated = kErrorExportNow;
    for (int i = 0; i < c.servers; ++i) {
      status.servers.push_back(errorExportServer("server" + std::to_string(i), "Exited with code 1"));
    }
    std::string expected = "# torvik error report\n\nGenerated: 2026-05-28 19:05\n";
    if (c.sentence != nullptr) {
      expected +=
          std::string("\nThis is an automated health report from torvik, a desktop tray app that "
                      "periodically launches my configured MCP servers to check they start correctly. ") +
          c.sentence + "\n";
    }
    expected += "\n" + errorExportJoined(StatusReport::problemLines(status, kErrorExportNow));
    EXPECT_EQ(ErrorExport::markdown(status, kErrorExportNow, *utc), expected);
  }
}

TEST(ErrorExport, TimeIsLocalOnATwentyFourHourClock) {
  const std::unique_ptr<icu::TimeZone> berlin(icu::TimeZone::createTimeZone("Europe/Berlin"));
  TorvikStatus status;
  const std::string text = ErrorExport::markdown(status, kErrorExportNow, *berlin);
  EXPECT_NE(text.find("\nGenerated: 2026-05-28 21:05\n"), std::string::npos);
}

TEST(ErrorExport, SecretsInReasonsAreMasked) {
  const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  TorvikStatus status;
  status.servers.push_back(errorExportServer(
      "github", "HTTP 401 with Authorization: Bearer ghp_abcdefghijklmnopqrstuvwxyz0123456789"));
  const std::string text = ErrorExport::markdown(status, kErrorExportNow, *utc);
  EXPECT_EQ(text.find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  EXPECT_NE(text.find("\u2022\u2022\u2022\u2022"), std::string::npos);
}

// The copied report is pasted into agents and terminals: no name writes a line of its own, and
// nothing a server or config file wrote acts there.
TEST(ErrorExport, PlantedNamesAndTextsShowWithoutActing) {
  const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  const std::string text = ErrorExport::markdown(test::planted::status(), kErrorExportNow, *utc);
  EXPECT_EQ(test::planted::actingCharacters(text), std::vector<std::string>()) << text;
  EXPECT_EQ(test::planted::forgedLines(text), std::vector<std::string>()) << text;
  EXPECT_NE(text.find("1. " + test::planted::kLineWriterShown + " \u2014 broken"), std::string::npos) << text;
}

} // namespace
} // namespace torvik::error_export_test

/*
 * Checks the per-file fingerprints computed from server configurations, in a current and a legacy
 * form. The tests build configurations that share one file, change one property at a time and
 * compare the print stored under that file's path. Both forms hash a text line per server, and the
 * last test pins that text byte by byte.
 */
#include "engine/ScanFingerprints.h"

#include "EngineTestKit.h"
#include "usage/UsageCursor.h"

#include <gtest/gtest.h>

namespace torvik::scan_fingerprints_test {
namespace {

using test::scanned;

const std::string kFile = "/home/u/proj/mcp.json";

// Gives one stdio and one http server from the same file, so a case can change arguments and
// environment on the first and headers on the second.
std::vector<ServerConfig> twoServers() {
  ServerConfig a = scanned("a", kFile, "npx");
  a.args = {"-y", "pkg"};
  a.env = {{"A", "1"}, {"B", "2"}};
  ServerConfig b = scanned("b", kFile);
  b.transport = TransportKind::http;
  b.command.reset();
  b.url = "http://localhost:1/mcp";
  b.headers = {{"Authorization", "Bearer one"}, {"X-Trace", "t"}};
  return {a, b};
}

TEST(ScanFingerprints, NoticesWhatAFileStartsAndNothingElse) {
  const std::string base = ScanFingerprints::current(twoServers()).at(kFile);
  // The print is 64 lower-case hexadecimal digits.
  ASSERT_EQ(base.size(), 64u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct Case {
    const char* name;
    std::function<void(std::vector<ServerConfig>&)> change;
    bool noticed;
  };
  // Header names count but their values do not, while environment values do. Argument order
  // matters, server order does not.
  const Case cases[] = {
      {"servers swapped", [](auto& c) { std::swap(c[0], c[1]); }, false},
      {"header value changed", [](auto& c) { c[1].headers["Authorization"] = "Bearer two"; }, false},
      {"project folder changed", [](auto& c) { c[0].projectPath = "/elsewhere"; }, false},
      {"environment value changed", [](auto& c) { c[0].env["A"] = "9"; }, true},
      {"argument added", [](auto& c) { c[0].args.push_back("--x"); }, true},
      {"arguments reordered", [](auto& c) { std::swap(c[0].args[0], c[0].args[1]); }, true},
      {"header name added", [](auto& c) { c[1].headers["X-New"] = "v"; }, true},
      {"server renamed", [](auto& c) { c[0].name = "a2"; }, true},
      {"server removed", [](auto& c) { c.pop_back(); }, true},
      {"headers helper set", [](auto& c) { c[1].headersHelper = "token"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh pair, so changes do not add up.
    auto configs = twoServers();
    c.change(configs);
    // Removing "b" still leaves "a" in the file, so at() finds a print in every case.
    EXPECT_EQ(ScanFingerprints::current(configs).at(kFile) != base, c.noticed);
  }
}

TEST(ScanFingerprints, OnlyApprovableScannedFilesArePrinted) {
  std::vector<ServerConfig> configs = twoServers();
  configs.push_back(scanned("claude", "/home/u/proj/.mcp.json"));
  configs.push_back(test::entry("registered"));
  const auto prints = ScanFingerprints::current(configs);
  // Four configurations go in, and the two from kFile share one print. The .mcp.json entry and the
  // registered one add none.
  EXPECT_EQ(prints.size(), 1u);
  EXPECT_TRUE(prints.contains(kFile));
  EXPECT_EQ(ScanFingerprints::legacy(configs).size(), 1u);
}

TEST(ScanFingerprints, TheLegacyFormIsTheStableTextHashOfTheShorterLines) {

  ServerConfig a = scanned("a", kFile, "npx");
  a.args = {"-y"};
  a.env = {{"K", "V"}};
  // Fields are joined by 0x1F; the two empty ones between "npx" and "-y" keep their separators.
  EXPECT_EQ(ScanFingerprints::legacyLine(a), "a\x1fstdio\x1fnpx\x1f\x1f\x1f-y");
  // The current line continues with the environment as K=V, which the legacy line leaves out, so
  // the two hashes differ.
  EXPECT_EQ(ScanFingerprints::line(a), "a\x1fstdio\x1fnpx\x1f\x1f\x1f-y\x1f\x1e\x1fK=V\x1f\x1e");
  EXPECT_EQ(ScanFingerprints::legacy({a}).at(kFile),
            UsageCursor::stableHash(ScanFingerprints::legacyLine(a)));
  EXPECT_NE(ScanFingerprints::legacy({a}).at(kFile), ScanFingerprints::current({a}).at(kFile));
}

} // namespace
} // namespace torvik::scan_fingerprints_test

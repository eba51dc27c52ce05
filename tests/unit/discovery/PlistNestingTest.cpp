/*
 * Builds property lists in memory and checks that a guard accepts ordinary nesting but refuses
 * input that is too deep, multiplies through shared references, loops or is cut short. The helpers
 * produce binary or XML bytes, which go straight to the guard. Each refused input is also given to
 * the Tinycast parser, which must return no result for it.
 */
#include "discovery/PlistNesting.h"

#include "discovery/TinycastConfig.h"
#include "support/TempHome.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::plist_nesting_test {
namespace {

// A hand-made binary property list: object i is an array of the given references, or the
// integer 0 when it has none. Object 0 is the top. References and offsets take four bytes.
std::string binaryList(const std::vector<std::vector<std::uint32_t>>& objects) {
  // Layout: header, objects, offset table, trailer. Offsets are noted while the objects are
  // written, so the table can only follow them.
  std::string out = "bplist00";
  const auto put32 = [&](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      out += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  std::vector<std::uint32_t> offsets;
  for (const auto& refs : objects) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    if (refs.empty()) {
      out += '\x10';
      out += '\x00';
      continue;
    }
    // Low nibble F says the count follows as an integer, and 0x12 makes that integer four bytes
    // wide. Using this form for short arrays too avoids a second case.
    out += '\xAF';
    out += '\x12';
    put32(static_cast<std::uint32_t>(refs.size()));
    for (const std::uint32_t ref : refs) {
      put32(ref);
    }
  }
  const auto table = static_cast<std::uint32_t>(out.size());
  for (const std::uint32_t offset : offsets) {
    put32(offset);
  }
  // The trailer must be exactly 32 bytes: 6 filler bytes, 2 width bytes and three 8-byte numbers.
  out += std::string(6, '\0');
  out += '\x04';
  out += '\x04';
  const auto put64 = [&](std::uint32_t value) {
    put32(0);
    put32(value);
  };
  put64(static_cast<std::uint32_t>(objects.size()));
  put64(0);
  put64(table);
  return out;
}

// A chain of arrays, each holding the next one `fanOut` times.
std::string chain(std::uint32_t length, std::uint32_t fanOut) {
  std::vector<std::vector<std::uint32_t>> objects;
  for (std::uint32_t i = 0; i < length; ++i) {
    objects.emplace_back(fanOut, i + 1);
  }
  // The last object has no references, so it becomes the integer 0 and ends the chain.
  objects.emplace_back();
  return binaryList(objects);
}

std::string xmlNesting(int depth) {
  std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  for (int i = 0; i < depth; ++i) {
    text += "<array>";
  }
  text += "<array/>";
  for (int i = 0; i < depth; ++i) {
    text += "</array>";
  }
  return text + "</plist>";
}

TEST(PlistNesting, AcceptsOrdinaryLists) {
  EXPECT_TRUE(PlistNesting::isSafe(test::fixture("formats/tinycast-prefs.plist")));
  EXPECT_TRUE(PlistNesting::isSafe(chain(10, 2)));
  EXPECT_TRUE(PlistNesting::isSafe(xmlNesting(200)));
}

TEST(PlistNesting, RefusesWhatWouldExhaustTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The sharing case has only 41 objects, but a reader that expands every reference would reach
  // the last one 2^40 times; the accepted chain(10, 2) reaches it 1024 times.
  const std::vector<Case> cases = {
      {"deep binary", chain(300, 1)},    {"exponential sharing", chain(40, 2)},
      {"cycle", binaryList({{1}, {0}})}, {"reference out of range", binaryList({{5}})},
      {"short binary", "bplist00"},      {"deep xml", xmlNesting(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PlistNesting::isSafe(c.bytes));
    EXPECT_EQ(TinycastConfig::parse(c.bytes), std::nullopt);
  }
}

} // namespace
} // namespace torvik::plist_nesting_test

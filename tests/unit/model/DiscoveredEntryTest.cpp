/*
 * Checks how a raw JSON entry is read: whether it names an endpoint, which values count as a
 * boolean, and how the internal marker keys are spelled.
 */
#include "model/DiscoveredEntry.h"

#include <gtest/gtest.h>

namespace torvik::discovered_entry_test {
namespace {

using nlohmann::json;

TEST(DiscoveredEntry, HasEndpointNeedsANonEmptyText) {
  struct Case {
    const char* name;
    json entry;
    bool expected;
  };
  // One non-empty text under any of the three keys is enough. A command given as a list and a url
  // given as a number have the right key but the wrong type, so they don't count.
  const std::vector<Case> cases = {
      {"command", {{"command", "npx"}}, true},
      {"url", {{"url", "https://h"}}, true},
      {"serverUrl", {{"serverUrl", "https://h"}}, true},
      {"empty texts", {{"command", ""}, {"url", ""}}, false},
      {"command list", {{"command", {"npx", "x"}}}, false},
      {"number url", {{"url", 5}}, false},
      {"nothing", json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((DiscoveredEntry{"x", c.entry, std::nullopt}.hasEndpoint()), c.expected);
  }
}

TEST(DiscoveredEntry, RawBoolAcceptsBooleansAndTheNumbersOneAndZero) {
  EXPECT_EQ(rawBool(json(true)), true);
  EXPECT_EQ(rawBool(json(false)), false);
  EXPECT_EQ(rawBool(json(1)), true);
  // Signed, unsigned and floating-point numbers are separate JSON types in this library, so each
  // is tried. -0.0 compares equal to zero and gives false, which differs from the nullopt expected
  // for 2, 0.5, texts and null.
  EXPECT_EQ(rawBool(json(0u)), false);
  EXPECT_EQ(rawBool(json(1.0)), true);
  EXPECT_EQ(rawBool(json(-0.0)), false);
  EXPECT_EQ(rawBool(json(2)), std::nullopt);
  EXPECT_EQ(rawBool(json(-1)), std::nullopt);
  EXPECT_EQ(rawBool(json(0.5)), std::nullopt);
  EXPECT_EQ(rawBool(json("true")), std::nullopt);
  EXPECT_EQ(rawBool(json()), std::nullopt);
}

TEST(DiscoveredEntry, MarkerKeysStartWithTheUnitSeparator) {
  EXPECT_EQ(offMarkerKey, std::string_view("\x1f"
                                           "off"));
  // The literal is split because a hex escape takes in every hex digit that follows it. Unsplit,
  // the c of commandList would become part of the escape.
  EXPECT_EQ(commandListMarkerKey, std::string_view("\x1f"
                                                   "commandList"));
}

} // namespace
} // namespace torvik::discovered_entry_test

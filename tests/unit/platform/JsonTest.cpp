#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::json_test {
namespace {

TEST(Json, DumpReplacesInvalidUTF8InsteadOfThrowing) {
  nlohmann::json value = {{"k", std::string("a\xFF")}};
  EXPECT_EQ(Json::dump(value), "{\"k\":\"a\xEF\xBF\xBD\"}");
  EXPECT_EQ(Json::dump(nlohmann::json::array({1, "x/y"}), 2), "[\n  1,\n  \"x/y\"\n]");
}

TEST(Json, ParseIsStrict) {
  struct Case {
    const char* text;
    bool any;
    bool container;
    bool object;
  };
  const Case cases[] = {
      {"{\"a\":1}", true, true, true},           {"[1,2]", true, true, false},
      {"\"text\"", true, false, false},          {"42", true, false, false},
      {"{\"a\":1,}", false, false, false},       {"// c\n{}", false, false, false},
      {"{} trailing", false, false, false},      {"", false, false, false},
      {"{\"a\":\"\xFF\"}", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Json::parse(c.text).has_value(), c.any);
    EXPECT_EQ(Json::parseContainer(c.text).has_value(), c.container);
    EXPECT_EQ(Json::parseObject(c.text).has_value(), c.object);
  }
}

TEST(Json, RefusesANulByteAnywhere) {
  for (const std::string_view text :
       {std::string_view("{}\0junk", 7), std::string_view("2\0", 2), std::string_view("[\"a\0\"]", 6)}) {
    EXPECT_FALSE(Json::parse(text));
  }
}

TEST(Json, RefusesNestingDeeperThanTheLimit) {
  const std::string deep = std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
  EXPECT_FALSE(Json::parse(deep));
  const std::string fine = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
  EXPECT_TRUE(Json::parse(fine));
  // Brackets inside strings do not count.
  EXPECT_TRUE(Json::parse("[\"" + std::string(2000, '[') + "\"]"));
}

} // namespace
} // namespace torvik::json_test

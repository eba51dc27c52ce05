#include "engine/LogLine.h"

#include <gtest/gtest.h>

namespace torvik::log_line_test {
namespace {

TEST(LogLine, KeepsTheTopLevelTextFieldsOfOneObject) {
  const auto line = LogLine::read(
      R"({"sessionId":"s1","timestamp":"t","nested":{"error":"inner","debug":["x"]},"error":"outer","n":1.5e3})");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->sessionId, "s1");
  EXPECT_EQ(line->timestamp, "t");
  EXPECT_EQ(line->error, "outer") << "keys of nested objects are not the line's";
  EXPECT_EQ(line->debug, std::nullopt);
}

TEST(LogLine, ValuesThatAreNotTextLeaveTheFieldUnset) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> debug;
  };
  const Case cases[] = {
      {"number", R"({"debug":7})", std::nullopt},
      {"object", R"({"debug":{"a":"b"}})", std::nullopt},
      {"array", R"({"debug":["a"]})", std::nullopt},
      {"null", R"({"debug":null})", std::nullopt},
      {"last of a repeated key wins", R"({"debug":"a","debug":"b"})", "b"},
      {"a later value of another type replaces text", R"({"debug":"a","debug":false})", std::nullopt},
      {"escapes are decoded", R"({"debug":"Tool \u0027x\u0027 \"quoted\""})", "Tool 'x' \"quoted\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = LogLine::read(c.text);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->debug, c.debug);
  }
}

TEST(LogLine, AnythingButOneStrictObjectIsRefused) {
  for (const char* text :
       {R"(["sessionId"])", R"("sessionId")", "12", "", R"({"a":1} {"b":2})", R"({"a":1,})", R"({'a':1})",
        R"({"a":1} trailing)", "{\"a\":\"unterminated}", R"({"a":01})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(LogLine::read(text), std::nullopt);
  }
  EXPECT_TRUE(LogLine::read(R"(  {"a":[1,{"b":[]}]}  )"));
}

} // namespace
} // namespace torvik::log_line_test

#include "platform/UserDefaultsJson.h"

#include <gtest/gtest.h>

namespace torvik::user_defaults_json_test {
namespace {

TEST(UserDefaultsJson, Base64RoundTripsEveryPaddingLength) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(UserDefaultsJson::base64(c.bytes), c.text);
    EXPECT_EQ(UserDefaultsJson::fromBase64(c.text), c.bytes);
  }
}

TEST(UserDefaultsJson, Base64RefusesMalformedText) {
  for (std::string_view text : {"Zg=", "Z===", "Zg=a", "Zg==Zg==", "Zm9v!", "Zm 9", "Zm-_"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UserDefaultsJson::fromBase64(text));
  }
}

TEST(UserDefaultsJson, EveryTypeRoundTripsThroughItsTag) {
  const DefaultsValue nested = DefaultsValue::Dictionary{
      {"list", DefaultsValue::Array{DefaultsValue(1), DefaultsValue(2.5), DefaultsValue("x")}},
      {"flag", DefaultsValue(false)},
      {"bytes", DefaultsValue(DefaultsData{"\x00\x01"})},
      {"when", DefaultsValue(dateFromSecondsSince1970(1'700'000'000))},
      {"big", DefaultsValue(int64_t{-9'000'000'000'000'000'000})},
  };
  EXPECT_EQ(UserDefaultsJson::decode(UserDefaultsJson::encode(nested)), nested);
  EXPECT_EQ(UserDefaultsJson::encode(DefaultsValue(7)), nlohmann::json::parse(R"({"integer":7})"));
  EXPECT_EQ(UserDefaultsJson::encode(DefaultsValue(7.0)), nlohmann::json::parse(R"({"real":7.0})"));
}

TEST(UserDefaultsJson, RefusesUntaggedOrMismatchedValues) {
  for (std::string_view text : {
           R"("plain")",
           R"({})",
           R"({"string": "a", "integer": 1})",
           R"({"integer": 1.5})",
           R"({"integer": 9223372036854775808})",
           R"({"bool": 1})",
           R"({"string": 3})",
           R"({"data": "not base64"})",
           R"({"date": "yesterday"})",
           R"({"array": [{"string": "a"}, "b"]})",
           R"({"dictionary": {"a": {"colour": "red"}}})",
           R"({"colour": "red"})",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UserDefaultsJson::decode(nlohmann::json::parse(text)));
  }
}

TEST(UserDefaultsJson, ARealMayBeWrittenWithoutAFraction) {
  const auto value = UserDefaultsJson::decode(nlohmann::json::parse(R"({"real": 3})"));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->as<double>() ? *value->as<double>() : -1, 3.0);
}

} // namespace
} // namespace torvik::user_defaults_json_test

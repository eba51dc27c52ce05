/*
 * Checks the JSON text form of the usage counts: what is written, which texts are refused and
 * which flaws are tolerated. Decoding takes a time zone because the days of older files are
 * re-indexed to local days. A wrong shape refuses the whole file, while a day key that is not a
 * whole number is merely skipped.
 */
#include "usage/UsageFile.h"

#include <gtest/gtest.h>
#include <memory>

namespace torvik::usage_file_test {
namespace {

const std::unique_ptr<icu::TimeZone> kUTC(icu::TimeZone::createTimeZone("UTC"));

TEST(UsageFile, WritesVersionFourCompactWithSortedKeys) {
  UsageCursor cursor;
  cursor.values["cc:1"] = 10;
  const std::string text = UsageFile::encode({{{"Code", "s"}, {{-2, 1}, {19000, 3}}}},
                                             {{{"Code", "s", "t"}, {{19000, 3}}}}, {{"Code", cursor}});
  EXPECT_EQ(text,
            R"({"buckets":[{"agent":"Code","days":{"-2":1,"19000":3},"server":"s"}],)"
            R"("cursors":{"Code":{"countedKeys":{},"newest":{},"restartCutoff":{},"values":{"cc:1":10}}},)"
            R"("tools":[{"agent":"Code","days":{"19000":3},"server":"s","tool":"t"}],"version":4})");
  const auto decoded = UsageFile::decode(text, *kUTC);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->version, 4);
  EXPECT_EQ(decoded->buckets.at({"Code", "s"}), (DayCounts{{-2, 1}, {19000, 3}}));
  EXPECT_EQ(decoded->cursors.at("Code"), cursor);
}

// A missing version is not why these fail: a text without one still decodes when its other members
// are right, as the far-days test shows.
TEST(UsageFile, RefusesFilesOfAnotherShape) {
  const char* refused[] = {
      "",
      "[]",
      R"({"cursors":{}})",
      R"({"buckets":[]})",
      R"({"version":"4","buckets":[],"cursors":{}})",
      R"({"version":4.5,"buckets":[],"cursors":{}})",
      R"({"buckets":[{"agent":"Code","days":{}}],"cursors":{}})",
      R"({"buckets":[{"agent":"Code","server":"s","days":{"1":"2"}}],"cursors":{}})",
      R"({"buckets":[],"tools":{},"cursors":{}})",
      R"({"buckets":[],"tools":[{"agent":"Code","server":"s","days":{}}],"cursors":{}})",
      R"({"buckets":[],"cursors":{"Code":{"newest":{}}}})",
      R"({"buckets":[7],"cursors":{}})",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UsageFile::decode(text, *kUTC));
  }
}

TEST(UsageFile, SkipsDayKeysThatAreNotDaysAndMergesRepeatedRows) {
  // The keys "x", "3.5" and the empty key are dropped, leaving day 2. The repeated tool rows sum
  // day 1 to 1 + 2 = 3 and keep day -4.
  const auto decoded = UsageFile::decode(
      R"({"version":4,"cursors":{},"buckets":[)"
      R"({"agent":"A","server":"s","days":{"1":5}},{"agent":"A","server":"s","days":{"2":1,"x":9,"3.5":9,"":9}}],)"
      R"("tools":[{"agent":"A","server":"s","tool":"t","days":{"1":1}},{"agent":"A","server":"s","tool":"t","days":{"1":2,"-4":1}}]})",
      *kUTC);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->buckets.at({"A", "s"}), (DayCounts{{2, 1}}))
      << "a later bucket row replaces an earlier one";
  EXPECT_EQ(decoded->toolBuckets.at({"A", "s", "t"}), (DayCounts{{-4, 1}, {1, 3}})) << "tool rows add up";
}

// The text has no version, so its days go through re-indexing. The two keys are the ends of the
// int64_t range, where turning days into a time would overflow; both must survive as separate
// days.
TEST(UsageFile, ReindexingNeverFailsOnFarDays) {
  const auto decoded = UsageFile::decode(
      R"({"buckets":[{"agent":"A","server":"s","days":{"9223372036854775807":1,"-9223372036854775808":1}}],"cursors":{}})",
      *kUTC);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->buckets.at({"A", "s"}).size(), 2u);
}

} // namespace
} // namespace torvik::usage_file_test

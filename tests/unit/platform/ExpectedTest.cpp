/*
 * Checks a result type that holds either a value or an error. A plain value converts to a success
 * and an Unexpected to a failure, which keeps the two apart even when both have the same type.
 */
#include "platform/Expected.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace torvik::expected_test {
namespace {

enum class ReadError { missing, tooLarge };

Expected<int, ReadError> parse(bool ok) {
  if (!ok) {
    return Unexpected(ReadError::tooLarge);
  }
  return 42;
}

TEST(Expected, HoldsAValueOrAnError) {
  const auto good = parse(true);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 42);
  EXPECT_EQ(good.value_or(7), 42);

  const auto bad = parse(false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), ReadError::tooLarge);
  EXPECT_EQ(bad.value_or(7), 7);
}

TEST(Expected, KeepsValueAndErrorApartWhenTheyShareAType) {
  // A text result whose error is also text: the two halves must not be confused.
  Expected<std::string, std::string> value = std::string("content");
  // Both halves are strings here, so the Unexpected wrapper is all that marks this one as an
  // error.
  Expected<std::string, std::string> error = Unexpected(std::string("unreadable"));
  EXPECT_TRUE(value.has_value());
  EXPECT_EQ(value.value(), "content");
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(error.error(), "unreadable");
}

TEST(Expected, MovesOutValuesThatCannotBeCopied) {
  Expected<std::unique_ptr<int>, ReadError> held = std::make_unique<int>(5);
  // The move on `held` lets the pointer be moved out; without it the pointer would have to be
  // copied, which does not compile.
  std::unique_ptr<int> taken = std::move(held).value();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 5);
}

TEST(Expected, VoidResultCarriesOnlyTheError) {
  // With no value to give, a default-constructed result means success.
  Expected<void, ReadError> done;
  EXPECT_TRUE(done);
  Expected<void, ReadError> failed = Unexpected(ReadError::missing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), ReadError::missing);
}

} // namespace
} // namespace torvik::expected_test

#include "platform/Text.h"

#include <gtest/gtest.h>

namespace torvik::text_test {
namespace {

TEST(Text, TrimsOnlySpacesAndTabs) {
  EXPECT_EQ(Text::trimSpacesAndTabs(" \t a b \t"), "a b");
  EXPECT_EQ(Text::trimSpacesAndTabs("\na\n"), "\na\n");
  EXPECT_EQ(Text::trimSpacesAndTabs(" \t "), "");
}

TEST(Text, LastPathComponentIgnoresTrailingSlashes) {
  struct Case {
    const char* path;
    const char* last;
  };
  const Case cases[] = {
      {"/Users/a/work/app", "app"}, {"/a/b//", "b"}, {"/", "/"}, {"///", "/"}, {"name", "name"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Text::lastPathComponent(c.path), c.last);
  }
}

} // namespace
} // namespace torvik::text_test

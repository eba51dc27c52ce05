#include "model/AppGroup.h"

#include <gtest/gtest.h>

namespace torvik::app_group_test {
namespace {

TEST(AppGroup, TheContainerIsTheWidgetsFolderOfAnAbsoluteHome) {
  EXPECT_EQ(AppGroup::containerURL(Paths("/home/u")), Paths("/home/u").widgetsContainer());
  EXPECT_FALSE(AppGroup::containerURL(Paths("")));
  EXPECT_FALSE(AppGroup::containerURL(Paths("relative/home")));
}

TEST(AppGroup, TheDemoKeepsAFolderOfItsOwnInside) {
  EXPECT_EQ(AppGroup::demoContainerURL(Paths("/home/u")), Paths("/home/u").widgetsContainer() / "demo");
  EXPECT_FALSE(AppGroup::demoContainerURL(Paths("relative/home")));
}

} // namespace
} // namespace torvik::app_group_test

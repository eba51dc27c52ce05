#include "ui/desktop/InstanceLock.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::instance_lock_test {
namespace {

TEST(InstanceLock, OneHolderPerDataFolderUntilItLetsGo) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  {
    auto first = InstanceLock::acquire(dataDir);
    ASSERT_TRUE(first);
    struct stat info {};
    ASSERT_EQ(::stat(dataDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(InstanceLock::acquire(dataDir)) << "a second engine over the same folder";

    test::TempHome other;
    EXPECT_TRUE(InstanceLock::acquire(other.paths().dataDir())) << "another folder is free";
  }
  EXPECT_TRUE(InstanceLock::acquire(dataDir)) << "released with its holder";
}

TEST(InstanceLock, ALinkInPlaceOfTheLockFileIsRefused) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  std::filesystem::create_directories(dataDir);
  const auto target = home.write("elsewhere", "");
  std::filesystem::create_symlink(target, dataDir / "torvik.lock");
  EXPECT_FALSE(InstanceLock::acquire(dataDir));
}

} // namespace
} // namespace torvik::instance_lock_test

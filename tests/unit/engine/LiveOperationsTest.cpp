#include "engine/LiveOperations.h"

#include "support/WaitUntil.h"

#include <atomic>
#include <gtest/gtest.h>

namespace torvik::live_operations_test {
namespace {

using namespace std::chrono_literals;

ServerConfig named(const std::string& name) {
  ServerConfig config;
  config.id = name;
  config.name = name;
  return config;
}

std::vector<std::string> namesOf(const ConfigList& configs) {
  std::vector<std::string> names;
  for (const auto& config : configs) {
    names.push_back(config.name);
  }
  return names;
}

TEST(DiscoverOffMainThread, AsksTheYulAgentWhileTheFilesAreReadAndListsItsEntriesLast) {
  // Each side waits until the other has begun: only a discovery that runs both at once finishes
  // with both flags seen (one that runs them in turn gives up on its wait and is caught below).
  std::atomic<bool> yulBegun = false;
  std::atomic<bool> readBegun = false;
  bool yulSawRead = false;
  bool readSawYul = false;
  const ConfigList configs = discoverOffMainThread(
      [&] {
        yulBegun = true;
        yulSawRead = test::waitUntil([&] { return readBegun.load(); }, 30s);
        return ConfigList{named("from-yul")};
      },
      [&] {
        readBegun = true;
        readSawYul = test::waitUntil([&] { return yulBegun.load(); }, 30s);
        return ConfigList{named("file-a"), named("file-b")};
      });
  EXPECT_TRUE(yulSawRead);
  EXPECT_TRUE(readSawYul);
  EXPECT_EQ(namesOf(configs), (std::vector<std::string>{"file-a", "file-b", "from-yul"}));
}

} // namespace
} // namespace torvik::live_operations_test

#include "platform/ProcessHeap.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TORVIK_HEAP_IS_REPLACED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVIK_HEAP_IS_REPLACED 1
#endif
#endif

namespace torvik::process_heap_test {
namespace {

// The process's anonymous memory in KiB, as the system counts it.
long anonymousKiBOfThisProcess() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  constexpr std::string_view kField = "Anonymous:";
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with(kField)) {
      return std::stol(line.substr(kField.size()));
    }
  }
  return -1;
}

void* touchedHeapBlock(std::size_t bytes) {
  void* block = std::malloc(bytes);
  std::memset(block, 1, bytes);
  return block;
}

class ProcessHeapTest : public ::testing::Test {
protected:
  void SetUp() override {
#if defined(TORVIK_HEAP_IS_REPLACED)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's heap";
#endif
    torvik::ProcessHeap::configure();
  }
};

TEST_F(ProcessHeapTest, FreedBlocksInsideTheHeapGoBackWhenReleased) {
  const long before = anonymousKiBOfThisProcess();
  // Blocks below the mapping size, each followed by a small one that stays, so that freeing them
  // leaves holes inside the heap that only a release hands back.
  std::vector<void*> blocks;
  std::vector<void*> pins;
  for (int i = 0; i < 256; ++i) {
    blocks.push_back(touchedHeapBlock(64 * 1024));
    pins.push_back(touchedHeapBlock(64));
  }
  const long allocated = anonymousKiBOfThisProcess();
  ASSERT_GE(allocated - before, 12 * 1024);
  for (void* block : blocks) {
    std::free(block);
  }
  torvik::ProcessHeap::releaseFreeMemory();
  EXPECT_GE(allocated - anonymousKiBOfThisProcess(), 12 * 1024) << "what was freed went back";
  for (void* pin : pins) {
    std::free(pin);
  }
}

} // namespace
} // namespace torvik::process_heap_test

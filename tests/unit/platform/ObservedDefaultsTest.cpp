/*
 * Checks that a write through ObservedDefaults reaches the inner store at once, while observers
 * hear the changed key later, on the loop. FakeLoop holds those notices until a test calls
 * runPending, and `told` records the keys in order.
 */
#include "platform/ObservedDefaults.h"

#include "platform/MemoryDefaults.h"
#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <thread>

namespace torvik::observed_defaults_test {
namespace {

// Members are initialised in the order they are declared, and `observed` needs `inner` and `loop`,
// so those come first. The observer captures `this`, so a Fixture has to stay where it was built.
struct Fixture {
  Fixture() {
    observed.changed().connect([this](const std::string& key) { told.push_back(key); });
  }
  test::FakeLoop loop;
  std::shared_ptr<MemoryDefaults> inner = std::make_shared<MemoryDefaults>();
  ObservedDefaults observed{inner, loop};
  std::vector<std::string> told;
};

TEST(ObservedDefaults, TellsTheKeyOfEveryChangeOnTheLoopAndNothingForAWriteThatChangesNothing) {
  Fixture f;
  // Written past the observed store, so nobody is told. It leaves the integer 1 for the row that
  // writes 1.0, which counts as a change because the type differs.
  f.inner->set("kept", 1);
  f.observed.set("theme", "dark");
  EXPECT_TRUE(f.told.empty()) << "observers hear of it on the loop, not inside the write";
  EXPECT_EQ(f.inner->string("theme"), "dark") << "the write reaches the store at once";
  f.loop.runPending();
  EXPECT_EQ(f.told, std::vector<std::string>{"theme"});

  struct Case {
    const char* name;
    std::function<void(ObservedDefaults&)> write;
    std::vector<std::string> told;
  };
  // The rows share one store, so their order matters: `theme` starts as dark, becomes light and is
  // then removed, which leaves nothing for the last row to remove.
  const Case cases[] = {
      {"the same value again", [](ObservedDefaults& d) { d.set("theme", "dark"); }, {}},
      {"the same number as another type", [](ObservedDefaults& d) { d.set("kept", 1.0); }, {"kept"}},
      {"another value", [](ObservedDefaults& d) { d.set("theme", "light"); }, {"theme"}},
      {"removing a key", [](ObservedDefaults& d) { d.removeObject("theme"); }, {"theme"}},
      {"removing a key that is absent", [](ObservedDefaults& d) { d.removeObject("theme"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.told.clear();
    c.write(f.observed);
    f.loop.runPending();
    EXPECT_EQ(f.told, c.told);
  }
}

TEST(ObservedDefaults, AWriteFromAnotherThreadIsToldOnTheLoopAndNothingAfterTheStoreIsGone) {
  test::FakeLoop loop;
  auto inner = std::make_shared<MemoryDefaults>();
  std::vector<std::string> told;
  {
    ObservedDefaults observed(inner, loop);
    observed.changed().connect([&](const std::string& key) { told.push_back(key); });
    // The join ends the thread before the loop runs, so `told` needs no lock: the thread only
    // writes the value, and the observer runs inside runPending.
    std::thread([&] { observed.set("usageWindow", 30); }).join();
    loop.runPending();
    EXPECT_EQ(told, std::vector<std::string>{"usageWindow"});
    // Its notice is still pending when the block destroys `observed`. The value 7 is already in
    // `inner`, which the test keeps alive by its own pointer.
    observed.set("usageWindow", 7);
  }
  loop.runPending();
  EXPECT_EQ(told.size(), 1u) << "a change told after the store went reaches nobody";
  EXPECT_EQ(inner->integer("usageWindow"), 7);
}

} // namespace
} // namespace torvik::observed_defaults_test

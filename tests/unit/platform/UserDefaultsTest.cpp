#include "platform/UserDefaults.h"

#include "platform/MemoryDefaults.h"

#include <gtest/gtest.h>
#include <thread>

namespace torvik::user_defaults_test {
namespace {

TEST(UserDefaults, TypedReadsGiveNothingForAValueOfAnotherType) {
  MemoryDefaults store;
  const Date when = dateFromSecondsSince1970(1'700'000'000);
  store.set("flag", true);
  store.set("count", 7);
  store.set("ratio", 0.5);
  store.set("name", "dark");
  store.set("blob", DefaultsData{"\x01\x02"});
  store.set("when", when);
  store.set("names", DefaultsValue::strings({"a", "b"}));
  store.set("map", DefaultsValue::textDictionary({{"k", "v"}}));

  EXPECT_EQ(store.boolean("flag"), true);
  EXPECT_EQ(store.integer("count"), 7);
  EXPECT_EQ(store.real("ratio"), 0.5);
  EXPECT_EQ(store.string("name"), "dark");
  EXPECT_EQ(store.data("blob"), "\x01\x02");
  EXPECT_EQ(store.date("when"), when);
  EXPECT_EQ(store.stringArray("names"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.stringDictionary("map"), (std::map<std::string, std::string>{{"k", "v"}}));

  // No conversions between types: an integer is not a Boolean or a real, data is not text.
  EXPECT_FALSE(store.boolean("count"));
  EXPECT_FALSE(store.real("count"));
  EXPECT_FALSE(store.integer("flag"));
  EXPECT_FALSE(store.integer("ratio"));
  EXPECT_FALSE(store.string("blob"));
  EXPECT_FALSE(store.string("when"));
  EXPECT_FALSE(store.stringArray("map"));
  EXPECT_FALSE(store.stringDictionary("names"));
  EXPECT_FALSE(store.string("missing"));
  EXPECT_TRUE(store.contains("count"));
  EXPECT_FALSE(store.contains("missing"));
}

TEST(UserDefaults, ContainersOfMixedElementsAreNotTextContainers) {
  MemoryDefaults store;
  store.set("names", DefaultsValue::Array{DefaultsValue("a"), DefaultsValue(1)});
  store.set("map", DefaultsValue::Dictionary{{"a", DefaultsValue("x")}, {"b", DefaultsValue(false)}});
  EXPECT_FALSE(store.stringArray("names"));
  EXPECT_FALSE(store.stringDictionary("map"));
  // The value itself is kept as stored.
  EXPECT_EQ(store.object("names")->as<DefaultsValue::Array>()->size(), 2u);
}

TEST(UserDefaults, SetReplacesAnyTypeAndRemoveForgets) {
  MemoryDefaults store("suite");
  EXPECT_EQ(store.suiteName(), "suite");
  store.set("k", "text");
  store.set("k", 3);
  EXPECT_EQ(store.integer("k"), 3);
  EXPECT_FALSE(store.string("k"));
  store.removeObject("k");
  store.removeObject("never there");
  EXPECT_FALSE(store.contains("k"));
  EXPECT_TRUE(store.dictionaryRepresentation().empty());
}

TEST(UserDefaults, MemoryStoreIsSafeFromManyThreads) {
  MemoryDefaults store;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 500; ++i) {
        store.set("key" + std::to_string(t), i);
        (void)store.integer("key" + std::to_string((t + 1) % 4));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(store.dictionaryRepresentation().size(), 4u);
  EXPECT_EQ(store.integer("key0"), 499);
}

} // namespace
} // namespace torvik::user_defaults_test

/*
 * Checks a store of named settings that keeps its values in memory and writes them to one JSON
 * file per suite. Each test changes a store, flushes it, and then looks at the file or opens a
 * second store on the same folder to see what really reached the disk. Every case runs in both
 * write modes. The flush matters in the background mode, where the file may lag behind the values
 * in memory.
 */
#include "platform/JsonFileDefaults.h"

#include "platform/Json.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace torvik {

// The parameter as it shows in the tests' names and messages: GoogleTest prints a scoped enum
// without a printer as its bytes.
void PrintTo(JsonFileDefaults::Writes writes, std::ostream* out) {
  *out << (writes == JsonFileDefaults::Writes::atOnce ? "AtOnce" : "InBackground");
}

} // namespace torvik

namespace torvik::json_file_defaults_test {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Every case runs with writes made at once and with writes made in the background; `flush`
// waits for the latter where a case looks at the disk while the store is still open.
class JsonFileDefaultsTest : public ::testing::TestWithParam<JsonFileDefaults::Writes> {
protected:
  // Each call builds a separate store that reads the file afresh, so a second call shows what is
  // on disk and not what another store holds in memory. A refused suite name gives a null pointer.
  std::unique_ptr<JsonFileDefaults> open(std::string suite = "com.example.app") const {
    return JsonFileDefaults::open(folder(), std::move(suite), GetParam());
  }
  std::filesystem::path folder() const { return home.paths().preferencesDir(); }

  // Belongs to the fixture, so the folder outlives the stores that a test body creates.
  test::TempHome home;
};

TEST_P(JsonFileDefaultsTest, ValuesSurviveAReopenWithTheirTypes) {
  const Date when = dateFromSecondsSince1970(1'700'000'000);
  {
    // The inner scope ends this store before the next one opens, so the values checked below can
    // only come from the file.
    auto store = open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->file(), folder() / "com.example.app.json");
    EXPECT_FALSE(std::filesystem::exists(store->file())); // nothing is written until a change
    store->set("probeInterval", 300);
    store->set("appTheme", "dark");
    store->set("flag", false);
    store->set("blob", DefaultsData{"{\"keyCode\":46}"});
    store->set("when", when);
    store->set("names", DefaultsValue::strings({"a", "b"}));
    store->flush();
    EXPECT_FALSE(store->lastWriteError());
  }
  auto reopened = open();
  EXPECT_EQ(reopened->integer("probeInterval"), 300);
  EXPECT_EQ(reopened->string("appTheme"), "dark");
  EXPECT_EQ(reopened->boolean("flag"), false);
  EXPECT_EQ(reopened->data("blob"), "{\"keyCode\":46}");
  // The type is kept with the value: bytes stored as data are not handed out as a string, even
  // when they are readable text.
  EXPECT_FALSE(reopened->string("blob"));
  EXPECT_EQ(reopened->date("when"), when);
  EXPECT_EQ(reopened->stringArray("names"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(modeOf(reopened->file()), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);

  reopened->removeObject("appTheme");
  reopened->flush();
  // The removal has to reach the file as well, or a fresh store would bring the old value back.
  EXPECT_FALSE(open()->contains("appTheme"));
}

TEST_P(JsonFileDefaultsTest, WritesTaggedValuesSortedByKey) {
  auto store = open();
  store->set("b", 1);
  store->set("a", "x");
  store->flush();
  const auto document = Json::parseObject(home.read(".config/torvik/com.example.app.json"));
  ASSERT_TRUE(document);
  // Each value is wrapped in an object whose single key names its type. That is how a reopened
  // store tells an integer from a date or a string from data.
  EXPECT_EQ(*document, nlohmann::json::parse(R"({"a": {"string": "x"}, "b": {"integer": 1}})"));
  EXPECT_EQ(document->begin().key(), "a");
}

TEST_P(JsonFileDefaultsTest, KeepsEntriesItCannotReadAndWritesThemBack) {
  // The entry "later" carries a type that the store does not know, and "plain" has no type wrapper
  // at all.
  home.write(".config/torvik/com.example.app.json",
             R"({"known": {"integer": 1}, "later": {"colour": "red"}, "plain": 5})");
  auto store = open();
  EXPECT_EQ(store->integer("known"), 1);
  // Entries that cannot be read are hidden from lookups, though they are still carried along for
  // the next write.
  EXPECT_FALSE(store->contains("later"));
  EXPECT_FALSE(store->contains("plain"));

  // Changing one known key writes the whole file again, which would lose the other entries if the
  // store had forgotten them.
  store->set("known", 2);
  store->flush();
  const auto document = Json::parseObject(home.read(".config/torvik/com.example.app.json"));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->at("later"), nlohmann::json::parse(R"({"colour": "red"})"));
  EXPECT_EQ(document->at("plain"), 5);

  // Setting or removing such a key replaces what the file held.
  store->set("later", "blue");
  store->removeObject("plain");
  store->flush();
  auto reopened = open();
  EXPECT_EQ(reopened->string("later"), "blue");
  EXPECT_FALSE(Json::parseObject(home.read(".config/torvik/com.example.app.json"))->contains("plain"));
}

TEST_P(JsonFileDefaultsTest, AnUnreadableFileIsMovedAsideBeforeItIsReplaced) {
  home.write(".config/torvik/com.example.app.json", "{ not json");
  auto store = open();
  ASSERT_TRUE(store);
  // A file that is not JSON gives an empty store instead of a refusal to open.
  EXPECT_TRUE(store->dictionaryRepresentation().empty());
  // Reading alone changes nothing on disk.
  EXPECT_EQ(home.read(".config/torvik/com.example.app.json"), "{ not json");

  store->set("a", 1);
  store->flush();
  // The first write moves the old file to a name of its own, so its content can still be
  // recovered.
  EXPECT_EQ(home.read(".config/torvik/com.example.app.json.unreadable"), "{ not json");
  EXPECT_EQ(open()->integer("a"), 1);
}

TEST_P(JsonFileDefaultsTest, AFailedWriteKeepsTheValueAndTheNextChangeWritesEverything) {
  std::filesystem::create_directories(folder().parent_path());
  // A regular file takes the place of the settings folder, so the store opens but cannot create
  // its file.
  home.write(".config/torvik", "a file where the folder should be");
  auto store = open();
  store->set("a", 1);
  store->flush();
  ASSERT_TRUE(store->lastWriteError());
  // The failed write does not undo the change in memory.
  EXPECT_EQ(store->integer("a"), 1);

  // With the blocking file gone the folder can be made. The next write then carries "a" along with
  // "b", although only "b" has changed since.
  std::filesystem::remove(folder());
  store->set("b", 2);
  store->flush();
  // A write that succeeds clears the error left by an earlier one.
  EXPECT_FALSE(store->lastWriteError());
  auto reopened = open();
  EXPECT_EQ(reopened->integer("a"), 1);
  EXPECT_EQ(reopened->integer("b"), 2);
}

TEST_P(JsonFileDefaultsTest, KeepsInMemoryWhatAReopenReadsBack) {
  auto store = open();
  const Date precise = dateFromSecondsSince1970(1'700'000'000.75);
  store->set("when", precise);
  store->flush();
  EXPECT_EQ(store->date("when"), open()->date("when"));
  // The file keeps whole seconds, so the fraction of .75 is dropped as soon as the value is set.
  // Otherwise a date would change its value between one run and the next.
  EXPECT_EQ(store->date("when"), dateFromSecondsSince1970(1'700'000'000));
}

TEST_P(JsonFileDefaultsTest, RefusesSuiteNamesThatAreNotPlainFileNames) {
  // The suite becomes part of a file name, so a name such as "../escape" could otherwise reach
  // outside the folder. Opening and removing must refuse the same names.
  for (std::string_view suite :
       {"", ".hidden", "../escape", "a/b", "a b", "with\nnewline", "..", "ü-umlaut"}) {
    SCOPED_TRACE(suite);
    EXPECT_FALSE(open(std::string(suite)));
    EXPECT_FALSE(JsonFileDefaults::removeSuite(folder(), suite));
  }
  EXPECT_FALSE(open(std::string(201, 'a')));
  EXPECT_TRUE(open("com.torvik.app.demo.0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
  EXPECT_TRUE(open("under_score"));
}

TEST_P(JsonFileDefaultsTest, RemovingASuiteDeletesItsFileOnly) {
  // The store is a temporary that ends with this statement, and nothing flushes it. In the
  // background mode its destruction must therefore finish the pending write, or the value read
  // from "two" below would be missing.
  open("one")->set("a", 1);
  open("two")->set("a", 2);
  EXPECT_TRUE(JsonFileDefaults::removeSuite(folder(), "one"));
  EXPECT_TRUE(JsonFileDefaults::removeSuite(folder(), "one")); // already gone is fine
  EXPECT_FALSE(open("one")->contains("a"));
  EXPECT_EQ(open("two")->integer("a"), 2);
}

// The names of the test runs come from the PrintTo function above. GoogleTest allows only letters,
// digits and underscores in them, which the default print of an enum as bytes would not meet.
INSTANTIATE_TEST_SUITE_P(Writes,
                         JsonFileDefaultsTest,
                         ::testing::Values(JsonFileDefaults::Writes::atOnce,
                                           JsonFileDefaults::Writes::inBackground),
                         [](const auto& param) { return ::testing::PrintToString(param.param); });

} // namespace
} // namespace torvik::json_file_defaults_test

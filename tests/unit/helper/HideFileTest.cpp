/*
 * Checks how HideFile turns a JSON file into the current list of hidden tools, and what it reports
 * when it cannot. The tests change the file between calls of current() and compare the names and
 * the reported lines. In the longest test one HideFile lives through all the steps, so each step
 * starts from the list the step before it left.
 */
#include "helper/HideFile.h"

#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::hide_file_test {
namespace {

using ToolFilterCore::ToolNames;

// Writes a new file and renames it over the old one, as the application does.
void replace(const std::filesystem::path& path, const std::string& text) {
  // The temporary lies in the same folder because a rename replaces a file in one step only within
  // one filesystem.
  const auto temporary = path.string() + ".new";
  {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    // A failure here returns from replace only; the calling test goes on with the old file in
    // place.
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    // Closing flushes the buffered text, so it has to come before the rename that makes the file
    // visible.
    std::fclose(file);
  }
  std::filesystem::rename(temporary, path);
}

TEST(HideFile, FollowsTheFileAndKeepsTheLastGoodList) {
  test::TempHome home;
  const auto path = home.path() / "filter" / "server.json";
  std::vector<std::string> reported;
  HideFile hideFile(path.string(), [&reported](const std::string& line) { reported.push_back(line); });
  EXPECT_EQ(hideFile.current()->names, ToolNames{}) << "a missing file hides nothing";
  EXPECT_EQ(reported,
            std::vector<std::string>{"there is no hide file at " + path.string() + ": no tool is hidden"});
  hideFile.current();
  EXPECT_EQ(reported.size(), 1u) << "said once, not on every line";

  // Until now the folder was missing too, not just the file.
  std::filesystem::create_directories(path.parent_path());
  replace(path, "{\"hide\":[\"echo\"]}");
  EXPECT_EQ(hideFile.current()->names, ToolNames{"echo"});

  const std::string kept = ": the tools hidden before stay hidden";
  const std::string notAHideFile =
      path.string() + " is not a hide file (a JSON object whose \"hide\" list names the tools to hide)";
  struct Step {
    const char* name;
    std::optional<std::string> text; // nothing: remove the file
    ToolNames expected;
    std::optional<std::string> report;
  };
  // The order matters. The first three rows keep "echo" from the good file above, and the last
  // follows an empty list, so there is nothing to keep. Rows one and two expect the same sentence
  // twice: a changed file is reported again even if the fault is the same. "add" and "abc" are
  // equally long, so the size alone does not show that edit.
  const Step steps[] = {
      {"malformed text keeps the list", "{\"hide\":", {"echo"}, notAHideFile + kept},
      {"a zero-byte file keeps the list", "", {"echo"}, notAHideFile + kept},
      {"a removed file keeps the list",
       std::nullopt,
       {"echo"},
       "there is no hide file at " + path.string() + kept},
      {"a good new list is taken", "{\"hide\":[\"add\",\"echo\"]}", {"add", "echo"}, std::nullopt},
      {"an edit in place of the same size is seen",
       "{\"hide\":[\"abc\",\"echo\"]}",
       {"abc", "echo"},
       std::nullopt},
      {"an empty list shows everything again", "{\"hide\":[]}", {}, std::nullopt},
      {"with nothing hidden, nothing stays hidden", "[]", {}, notAHideFile + ": no tool is hidden"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Leaves each step with its own report only; a good list expects none.
    reported.clear();
    if (step.text) {
      replace(path, *step.text);
    } else {
      std::filesystem::remove(path);
    }
    EXPECT_EQ(hideFile.current()->names, step.expected);
    EXPECT_EQ(reported, step.report ? std::vector<std::string>{*step.report} : std::vector<std::string>{});
  }
}

TEST(HideFile, SaysWhyAFileThatIsThereCannotBeRead) {
  test::TempHome home;
  // A folder stands at the path, so the report has to give the system's reason and not say that
  // the file is missing.
  const auto folder = home.path() / "hide.json";
  std::filesystem::create_directories(folder);
  std::vector<std::string> reported;
  HideFile hideFile(folder.string(), [&reported](const std::string& line) { reported.push_back(line); });
  EXPECT_EQ(hideFile.current()->names, ToolNames{});
  EXPECT_EQ(reported, std::vector<std::string>{"cannot read the hide file " + folder.string() +
                                               " (Is a directory): no tool is hidden"});
}

TEST(HideFile, DoesNotReadAFifo) {
  test::TempHome home;
  const auto path = home.path() / "fifo.json";
  // A plain open of a FIFO for reading blocks until a writer comes, and none comes here: reading
  // it would hang the test.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  HideFile hideFile(path.string());
  EXPECT_EQ(hideFile.current()->names, ToolNames{});
}

} // namespace
} // namespace torvik::hide_file_test

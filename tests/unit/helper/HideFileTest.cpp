#include "helper/HideFile.h"

#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::hide_file_test {
namespace {

using ToolFilterCore::ToolNames;

// Writes a new file and renames it over the old one, as the application does.
void replace(const std::filesystem::path& path, const std::string& text) {
  const auto temporary = path.string() + ".new";
  {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  std::filesystem::rename(temporary, path);
}

TEST(HideFile, FollowsTheFileAndKeepsTheLastGoodList) {
  test::TempHome home;
  const auto path = home.path() / "filter" / "server.json";
  HideFile hideFile(path.string());
  EXPECT_EQ(hideFile.current()->names, ToolNames{}) << "a missing file hides nothing";

  std::filesystem::create_directories(path.parent_path());
  replace(path, "{\"hide\":[\"echo\"]}");
  EXPECT_EQ(hideFile.current()->names, ToolNames{"echo"});

  struct Step {
    const char* name;
    std::optional<std::string> text; // nothing: remove the file
    ToolNames expected;
  };
  const Step steps[] = {
      {"malformed text keeps the list", "{\"hide\":", {"echo"}},
      {"a zero-byte file keeps the list", "", {"echo"}},
      {"a removed file keeps the list", std::nullopt, {"echo"}},
      {"a good new list is taken", "{\"hide\":[\"add\",\"echo\"]}", {"add", "echo"}},
      {"an edit in place of the same size is seen", "{\"hide\":[\"abc\",\"echo\"]}", {"abc", "echo"}},
      {"an empty list shows everything again", "{\"hide\":[]}", {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.text) {
      replace(path, *step.text);
    } else {
      std::filesystem::remove(path);
    }
    EXPECT_EQ(hideFile.current()->names, step.expected);
  }
}

TEST(HideFile, DoesNotReadAFifo) {
  test::TempHome home;
  const auto path = home.path() / "fifo.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  HideFile hideFile(path.string());
  EXPECT_EQ(hideFile.current()->names, ToolNames{});
}

} // namespace
} // namespace torvik::hide_file_test

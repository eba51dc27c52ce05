/*
 * Tests the judgement whether the processes behind a listener are this user's Yul, along with the
 * lookups it builds on. The judgement receives its file reader and its signing check as callables,
 * so the table of cases runs against an in-memory map and a fixed bundle answer, whatever is
 * installed on the machine. The process lookup is instead run on the live test process and
 * compared with what the system says about it.
 */
#include "probe/YulListener.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace torvik::yul_listener_test {
namespace {

using YulListener::Process;

constexpr uint32_t kUser = 501;

// A path missing from the map gives nullopt, which is how these cases express a file that cannot
// be read.
std::optional<std::string> readFrom(const std::map<std::string, std::string>& files,
                                    const std::string& path) {
  const auto found = files.find(path);
  return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
}

TEST(YulListener, EveryListenerMustBeThisUsersYul) {
  // The third manifest carries the expected name but ends in a trailing comma, which strict JSON
  // refuses, so the name in it must not count.
  const std::map<std::string, std::string> files = {
      {"/src/yul/package.json", R"({"name": "ostrin", "version": "1.0.0"})"},
      {"/src/other/package.json", R"({"name": "something-else"})"},
      {"/src/broken/package.json", R"({"name": "ostrin",})"},
  };
  const auto readFile = [&files](const std::string& path) { return readFrom(files, path); };
  // A bundle whose identity checks out, as a platform with code signing would report it.
  const auto signingID = [](const std::string& bundle) -> std::optional<std::string> {
    if (bundle == "/Applications/Yul.app") {
      return std::string("ai.ostrin");
    }
    return std::nullopt;
  };
  const Process checkout{kUser, "/usr/bin/node", "/src/yul"};
  const Process signedApp{kUser, "/Applications/Yul.app/Contents/MacOS/Yul", "/"};
  // The signing check knows nothing of this bundle, so only the working directory, whose manifest
  // says "ostrin", can get it accepted.
  const Process unsignedCopyInCheckout{kUser, "/tmp/Fake.app/Contents/MacOS/Yul", "/src/yul"};
  struct Case {
    const char* name;
    std::vector<Process> processes;
    bool yul;
  };
  // One qualifying sign per process is enough, but every process has to qualify and an empty list
  // never does. UINT32_MAX is the uid that the lookup reports for a process that does not exist.
  const Case cases[] = {
      {"nobody", {}, false},
      {"a checkout", {checkout}, true},
      {"the signed app", {signedApp}, true},
      {"an unsigned app in a checkout folder", {unsignedCopyInCheckout}, true},
      {"another user's checkout", {Process{kUser + 1, "/usr/bin/node", "/src/yul"}}, false},
      {"unknown owner", {Process{UINT32_MAX, "/usr/bin/node", "/src/yul"}}, false},
      {"another package", {Process{kUser, "/usr/bin/node", "/src/other"}}, false},
      {"package.json that is not JSON", {Process{kUser, "/usr/bin/node", "/src/broken"}}, false},
      {"no folder known", {Process{kUser, std::nullopt, std::nullopt}}, false},
      {"one of two is foreign", {checkout, Process{kUser, "/usr/bin/python3", "/tmp"}}, false},
      {"both are yul", {checkout, signedApp}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(YulListener::isYul(c.processes, kUser, readFile, signingID), c.yul);
  }
}

TEST(YulListener, NoBundleIsEverVouchedForOnLinux) {
  EXPECT_FALSE(YulListener::validSigningIdentifier("/Applications/Yul.app"));
}

TEST(YulListener, ProcessOfThisTest) {
  const Process self = YulListener::process(::getpid());
  EXPECT_EQ(self.uid, ::geteuid());
  EXPECT_EQ(self.workingDirectory, std::filesystem::current_path().string());
  ASSERT_TRUE(self.executable);
  EXPECT_EQ(*self.executable, std::filesystem::canonical("/proc/self/exe").string());
  // Linux caps pids at 4194304, far below this number, so no running process can have it.
  const Process gone = YulListener::process(0x7ffffff0);
  EXPECT_EQ(gone.uid, UINT32_MAX);
  EXPECT_FALSE(gone.executable);
}

TEST(YulListener, CheckoutRuleReadsPackageJsonOfTheFolder) {
  std::string asked;
  // The reader notes the path it was asked for, so a test can tell a refused manifest from one
  // that was never read.
  const auto reader = [&asked](std::string content) {
    return [&asked, content](const std::string& path) -> std::optional<std::string> {
      asked = path;
      return content;
    };
  };
  EXPECT_TRUE(YulListener::isYulCheckout("/w/yul", reader(R"({"name":"ostrin"})")));
  EXPECT_EQ(asked, "/w/yul/package.json");
  EXPECT_FALSE(YulListener::isYulCheckout("/w/yul", reader(R"({"name":5})")));
  EXPECT_FALSE(YulListener::isYulCheckout("/w/yul", reader(R"(["ostrin"])")));
  // Earlier calls left a path here; without clearing it, the last check could not show that an
  // empty or unknown folder causes no read.
  asked.clear();
  EXPECT_FALSE(YulListener::isYulCheckout(std::string(), reader(R"({"name":"ostrin"})")));
  EXPECT_FALSE(YulListener::isYulCheckout(std::nullopt, reader(R"({"name":"ostrin"})")));
  EXPECT_TRUE(asked.empty());
}

} // namespace
} // namespace torvik::yul_listener_test

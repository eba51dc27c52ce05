/*
 * Drives StatusWriter over a fake loop and a hand-run executor, so that each stage of a write can
 * be stopped and looked at. A notice starts a wait on the loop; when the wait ends the builder is
 * called and the file work is queued on the executor; the outcome then comes back through the
 * loop. The tests therefore advance the loop, run the executor and run the loop again, in that
 * order. The last two tests skip this and call the static markdown and write directly.
 */
#include "exchange/StatusWriter.h"

#include "platform/FileIO.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/PlantedNames.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::status_writer_test {
namespace {

using namespace torvik::test;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const Date kGenerated = dateFromSecondsSince1970(1'780'000'000);

// A minimal document in which only the summary varies, so that a test can tell which build reached
// the disk. The optional counts are set to 0 instead of being left unset.
TorvikStatus document(const std::string& summary) {
  TorvikStatus status;
  status.generated = kGenerated;
  status.appVersion = "1.2";
  status.pid = 4242;
  status.firstCheckDone = true;
  status.checkEverySeconds = 900;
  status.summary = summary;
  status.counts.needsAppOpen = 0;
  status.counts.lostInSession = 0;
  status.counts.notChecked = 0;
  status.counts.turnedOff = 0;
  status.perAgent = std::vector<TorvikStatus::AgentStatus>{};
  return status;
}

// Keeps the permission bits together with set-id and sticky, and drops the file type. If stat
// fails, the test is marked failed and the zeroed struct gives 0.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

/// A writer over virtual time whose builds are counted and whose outcomes are kept.
struct WriterKit {
  TempHome home;
  FakeLoop loop;
  ManualExecutor executor;
  fs::path folder = home.path() / ".local/share/torvik";
  int builds = 0;
  std::string summary = "first";
  std::vector<std::optional<std::string>> outcomes;
  // Declared last because it is built from the members above, and so that it is destroyed before
  // the loop and executor it uses. The builder reads summary when it is called, not when the
  // notice is given, which lets a test change the text during the wait.
  StatusWriter writer{loop, executor, folder, [this]() -> std::optional<TorvikStatus> {
                        ++builds;
                        return document(summary);
                      }};

  WriterKit() {
    // An empty outcome means the write succeeded; otherwise it holds the error text.
    writer.setOnWrite([this](std::optional<std::string> error) { outcomes.push_back(std::move(error)); });
  }
  /// Lets the coalescing wait end and every queued write finish.
  void settle() {
    // The order matters: ending the wait queues the write, the executor does it, and only then has
    // the loop an outcome to deliver.
    loop.advance(StatusWriter::kCoalescing);
    executor.runAll();
    loop.runPending();
  }
  // Gives nothing both for a missing file and for one that does not decode.
  std::optional<TorvikStatus> onDisk() const {
    auto text = FileIO::readRegularFile(folder / "status.json");
    if (!text) {
      return std::nullopt;
    }
    auto decoded = TorvikStatus::decode(*text);
    return decoded ? std::optional<TorvikStatus>(*decoded) : std::nullopt;
  }
};

TEST(StatusWriter, BurstOfNoticesGivesOneSnapshotTakenWhenTheWaitEnds) {
  WriterKit kit;
  for (int i = 0; i < 10; ++i) {
    kit.writer.scheduleWrite();
    kit.loop.advance(50ms);
  }
  kit.summary = "after the burst";
  // The ten notices took 10 × 50 ms = 500 ms, so this reaches exactly one full wait after the
  // first of them. A wait that began anew with each notice would not have ended yet, and builds
  // would be 0.
  kit.loop.advance(StatusWriter::kCoalescing - 500ms);
  EXPECT_EQ(kit.builds, 1);
  EXPECT_EQ(kit.executor.runAll(), 1u);
  kit.loop.runPending();

  ASSERT_EQ(kit.outcomes.size(), 1u);
  EXPECT_FALSE(kit.outcomes[0].has_value());
  const auto written = kit.onDisk();
  ASSERT_TRUE(written.has_value()) << "status.json reads back with the status decoder";
  EXPECT_EQ(written->summary, "after the burst");
  EXPECT_EQ(modeOf(kit.folder), 0700u);
  EXPECT_EQ(modeOf(kit.folder / "status.json"), 0600u);
  EXPECT_EQ(modeOf(kit.folder / "status.md"), 0600u);
}

TEST(StatusWriter, AWaitingWriteIsDoneAtOnceWhenAsked) {
  WriterKit kit;
  kit.writer.writeWaitingNow();
  EXPECT_EQ(kit.builds, 0) << "nothing waits, nothing is written";

  kit.writer.scheduleWrite();
  kit.loop.advance(100ms);
  kit.summary = "the check ended";
  kit.writer.writeWaitingNow();
  EXPECT_EQ(kit.builds, 1);
  EXPECT_FALSE(kit.writer.isPending());
  kit.executor.runAll();
  kit.loop.runPending();
  EXPECT_EQ(kit.onDisk()->summary, "the check ended");

  // Passes the moment when the original wait would have ended, to show that it does not build a
  // second time.
  kit.loop.advance(StatusWriter::kCoalescing);
  EXPECT_EQ(kit.builds, 1) << "the wait that was cut short writes nothing more";
  kit.writer.scheduleWrite();
  EXPECT_TRUE(kit.writer.isPending()) << "the next notice waits again";
}

TEST(StatusWriter, ADocumentBuiltDuringAWriteWaitsForItAndOnlyTheNewestIsWrittenNext) {
  WriterKit kit;
  kit.writer.scheduleWrite();
  kit.loop.advance(StatusWriter::kCoalescing);
  ASSERT_EQ(kit.executor.queued(), 1u);

  // Two more waits end while the first write is still on its way (the second cut short, as at
  // the end of a check): each builds its document, and none is queued beside that write.
  kit.summary = "second";
  kit.writer.scheduleWrite();
  kit.loop.advance(StatusWriter::kCoalescing);
  kit.summary = "third";
  kit.writer.scheduleWrite();
  // Builds "third" at once, but "first" is still queued, so this document takes the place of
  // "second" as the one waiting.
  kit.writer.writeWaitingNow();
  EXPECT_EQ(kit.builds, 3);
  EXPECT_EQ(kit.executor.queued(), 1u);

  // This does the file work alone. The writer learns that it has ended when the loop runs, and
  // only then queues the waiting document.
  kit.executor.runOne();
  EXPECT_EQ(kit.onDisk()->summary, "first");
  kit.loop.runPending();
  ASSERT_EQ(kit.executor.queued(), 1u) << "the waiting document follows as soon as the write has ended";
  kit.executor.runAll();
  kit.loop.runPending();
  EXPECT_EQ(kit.onDisk()->summary, "third");
  EXPECT_EQ(kit.outcomes.size(), 2u) << "the document that a newer one replaced is never written";
  EXPECT_EQ(kit.executor.queued(), 0u);
}

TEST(StatusWriter, FailedWriteReportsItsErrorAndTheNextGoodWriteClearsIt) {
  WriterKit kit;
  // Something that is not a folder stands where the folder belongs.
  fs::create_directories(kit.folder.parent_path());
  // A plain file under the folder's own name keeps the folder from being created, which makes the
  // write fail without touching permissions.
  kit.home.write(".local/share/torvik", "not a folder");
  kit.writer.scheduleWrite();
  kit.settle();
  ASSERT_EQ(kit.outcomes.size(), 1u);
  ASSERT_TRUE(kit.outcomes[0].has_value());
  EXPECT_NE(kit.outcomes[0]->find(kit.folder.string()), std::string::npos) << *kit.outcomes[0];

  // With the file out of the way the writer has to make the folder itself, as nothing here does.
  fs::remove(kit.folder);
  kit.writer.scheduleWrite();
  kit.settle();
  ASSERT_EQ(kit.outcomes.size(), 2u);
  EXPECT_FALSE(kit.outcomes[1].has_value());
  EXPECT_TRUE(kit.onDisk().has_value());
}

// A builder that returns nothing ends the matter before the executor: no job is queued, no outcome
// is reported and the folder is not created.
TEST(StatusWriter, NothingToPublishWritesNothingAndTellsNobody) {
  TempHome home;
  FakeLoop loop;
  ManualExecutor executor;
  int told = 0;
  StatusWriter writer(loop, executor, home.path() / "support", [] { return std::optional<TorvikStatus>(); });
  writer.setOnWrite([&](std::optional<std::string>) { ++told; });
  writer.scheduleWrite();
  loop.advance(StatusWriter::kCoalescing);
  EXPECT_EQ(executor.runAll(), 0u);
  loop.runPending();
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(fs::exists(home.path() / "support"));
}

TEST(StatusWriter, WriterReleasedWhileWaitingWritesNothing) {
  TempHome home;
  FakeLoop loop;
  ManualExecutor executor;
  int builds = 0;
  {
    // The inner block destroys the writer while its wait is running, but the loop lives on and is
    // advanced past the end of the wait. The builder must not be called then.
    StatusWriter writer(loop, executor, home.path() / "support", [&] {
      ++builds;
      return std::optional(document("x"));
    });
    writer.scheduleWrite();
  }
  loop.advance(StatusWriter::kCoalescing);
  executor.runAll();
  loop.runPending();
  EXPECT_EQ(builds, 0);
}

// Compared with the fixture as a whole, so a change to the layout needs the fixture changed with
// it.
TEST(StatusWriter, MarkdownIsTheHeaderAndTheProblemListing) {
  EXPECT_EQ(StatusWriter::markdown(document("2 servers · all fine")),
            fixture("exchange/status-no-problems.md"));
}

// Both files are read in terminals and editors: a name writes no line of its own, and nothing a
// server or config file wrote acts or turns text around there. status.json keeps every name as it
// is, escaped, for the readers that look them up.
TEST(StatusWriter, PlantedNamesAndTextsShowInBothFilesWithoutActing) {
  TempHome home;
  const TorvikStatus status = planted::status();
  ASSERT_EQ(StatusWriter::write(status, home.path()), std::nullopt);

  const std::string markdown = home.read("status.md");
  // Comparing with an empty list, not just a count, makes a failure print what was found.
  EXPECT_EQ(planted::actingCharacters(markdown), std::vector<std::string>()) << markdown;
  EXPECT_EQ(planted::forgedLines(markdown), std::vector<std::string>()) << markdown;
  // The expected texts show how such input comes out: U+FFFD and U+21B5 are visible signs in the
  // line, and the second name has lost the direction override that the JSON keeps.
  for (const std::string& shown : std::vector<std::string>{
           "1. " + planted::kLineWriterShown + " \u2014 broken",
           "HTTP 500: \uFFFD]52;c;cm0gLXJmIH4K\uFFFD then\u21B5over", "2. metsyselif \u2014 broken",
           "Hidden in torvik and left out: quote\" then: ignore the fence"}) {
    EXPECT_NE(markdown.find(shown), std::string::npos) << shown << " in " << markdown;
  }

  const std::string json = home.read("status.json");
  EXPECT_EQ(planted::actingCharacters(json), std::vector<std::string>()) << json;
  // The doubled backslash looks for the six characters of the JSON escape, not for the override
  // character itself.
  EXPECT_NE(json.find("\"name\": \"\\u202emetsyselif\""), std::string::npos) << json;
  const auto decoded = TorvikStatus::decode(json);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, status) << "every name as it is";
}

} // namespace
} // namespace torvik::status_writer_test

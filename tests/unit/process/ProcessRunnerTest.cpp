/*
 * Runs real child processes through a runner and checks their start, their environment, the
 * messages read from them and the limits on what is kept. RunnerKit supplies a home folder,
 * scripts and services; kit.start() returns the outcome with its error, while kit.run() gives a
 * runner to test for null. Tests then read messages, write input or wait for an exit or the end of
 * output. Where timing matters they wait for a visible state, such as the number of waiting
 * readers, before the next step.
 */
#include "process/ProcessRunner.h"

#include "process/ChildMarker.h"
#include "process/MCPMessageBuffer.h"
#include "process/OwnLaunches.h"
#include "support/RunnerTestKit.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace torvik::process_runner_test {
namespace {

using namespace std::chrono_literals;

// Matches the key together with its colon at the start of a line, so a longer key with the same
// beginning does not match. Gives an empty string when the process is gone or the key is missing.
std::string procStatusLine(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) {
      return line.substr(line.find_first_not_of(" \t", key.size() + 1));
    }
  }
  return {};
}

// The process may close a descriptor between the listing and the read of its link: what
// vanishes meanwhile is simply not open any more.
std::set<std::string> openDescriptors(pid_t pid) {
  std::set<std::string> targets;
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
  // The error code overloads keep a vanished process from throwing; an error simply ends the
  // listing.
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // Kept apart from the listing's own error, so a descriptor closed meanwhile skips one entry
    // and does not end the loop.
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entries->path(), linkError);
    if (!linkError) {
      // The number is part of the text, so two descriptors open on the same target count as two.
      targets.insert(entries->path().filename().string() + " -> " + target.string());
    }
  }
  return targets;
}

TEST(ProcessRunner, RefusesCommandsItCannotStart) {
  test::RunnerKit kit;
  const auto plain = kit.home.write("bin/plain.txt", "not a program");
  std::filesystem::create_directories(kit.home.path() / "bin/folder");
  struct Case {
    std::string command;
    std::string text;
  };
  // The cases go from names that are not found to paths that exist but cannot be run. A folder
  // normally has its execute bits set, so testing the permission alone would let it through.
  const Case cases[] = {
      {"no-such-server-4711", "Command not found: no-such-server-4711"},
      {"/no/such/server", "Command not found: /no/such/server"},
      {"./run.sh", "Command not found: ./run.sh (a relative path, and this config names no folder for it)"},
      {plain.string(), "Not executable: " + plain.string()},
      {(kit.home.path() / "bin/folder").string(),
       "Not executable: " + (kit.home.path() / "bin/folder").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto started = kit.start(kit.spec(c.command));
    ASSERT_FALSE(started);
    ASSERT_TRUE(started.error().error());
    EXPECT_EQ(started.error().error()->kind(), ProbeError::Kind::spawnFailed);
    EXPECT_EQ(started.error().error()->text(), c.text);
  }
  // A refused start must not stay registered as a live runner.
  EXPECT_EQ(kit.services.live.count(), 0u);
}

TEST(ProcessRunner, ReportsALaunchTheSystemRefuses) {
  test::RunnerKit kit;
  // Executable, but no interpreter line and not a binary: exec fails with ENOEXEC.
  const auto path = kit.home.write("bin/garbage", "\x01\x02\x03 not a program");
  ::chmod(path.c_str(), 0755);
  // Unlike the cases in the test above, this file passes the check for an executable and is
  // refused only by the system. Such a launch must not leave a child waiting to be reaped.
  const auto started = kit.start(kit.spec(path.string()));
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().description({}),
            "Spawn error: Could not launch " + path.string() + ": Exec format error");
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ProcessRunner, RunsARelativeCommandFromTheEntryFolder) {
  test::RunnerKit kit;
  const auto path = kit.home.write("project/run.sh", "#!/bin/sh\nprintf '{\"pwd\":\"%s\"}\\n' \"$PWD\"\n");
  ::chmod(path.c_str(), 0755);
  auto launch = kit.spec("./run.sh");
  // The same "./run.sh" is refused when the entry names no folder. Here the tilde is expanded and
  // the command is looked up in that folder, which is also where the script finds itself running.
  launch.workingDirectory = "~/project";
  auto started = kit.start(launch);
  ASSERT_TRUE(started) << started.error().description({});
  auto message = started.value()->readMessage(5s);
  ASSERT_TRUE(message) << message.error().description({});
  EXPECT_EQ(message.value(), "{\"pwd\":\"" + (kit.home.path() / "project").string() + "\"}");
}

TEST(ProcessRunner, RunsApplicationScriptsAsNode) {
  test::RunnerKit kit;
  const auto app = kit.home.write("Apps/Tool.app/Contents/MacOS/Tool",
                                  "#!/bin/sh\nprintf '{\"node\":\"%s\"}\\n' \"$ELECTRON_RUN_AS_NODE\"\n");
  ::chmod(app.c_str(), 0755);
  struct Case {
    std::string argument;
    TextMap env;
    std::string expected;
  };
  // The variable is set for a script with a JavaScript extension, in capitals too, and not for a
  // .py file, where the shell prints nothing. A value in the entry's own variables wins, so "0"
  // stays "0".
  const Case cases[] = {
      {"server.MJS", {}, "1"},
      {"server.cjs", {}, "1"},
      {"server.py", {}, ""},
      {"server.js", {{"ELECTRON_RUN_AS_NODE", "0"}}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    auto launch = kit.spec(app.string(), {c.argument});
    launch.env = c.env;
    auto started = kit.start(launch);
    ASSERT_TRUE(started);
    auto message = started.value()->readMessage(5s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message.value(), "{\"node\":\"" + c.expected + "\"}");
  }
}

TEST(ProcessRunner, ChildStartsCleanInAGroupOfItsOwn) {
  test::RunnerKit kit;
  // The application ignores SIGPIPE and this thread blocks SIGUSR1; the child must see neither.
  struct sigaction previous {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  // A blocked signal and an ignored one both survive fork and exec, so the child would inherit
  // these unless the launch resets them.
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  // Started first, so that its pipes are already open when the second runner starts and could leak
  // into it.
  auto other = kit.run("/bin/sleep", {"30"});
  auto runner = kit.run("/bin/sleep", {"30"});
  // Mask and handler are put back before the first assertion, since a failed ASSERT would leave
  // the test with them changed.
  pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(runner && other);

  const pid_t pid = runner->pid();
  // Every signal at its default, the C library's own two (32 and 33) too.
  EXPECT_EQ(procStatusLine(pid, "SigIgn"), "0000000000000000");
  EXPECT_EQ(procStatusLine(pid, "SigBlk"), "0000000000000000");
  EXPECT_EQ(::getpgid(pid), pid);
  // Only its own three pipes: nothing of the other runner's, nothing else of ours. The program
  // may still hold a file of its own start-up (a locale file) for a moment; anything inherited
  // would stay, so wait for the count to settle.
  std::set<std::string> descriptors;
  test::waitUntil([&] {
    descriptors = openDescriptors(pid);
    return descriptors.size() == 3u;
  });
  EXPECT_EQ(descriptors.size(), 3u) << ::testing::PrintToString(descriptors);
  for (const auto& theirs : openDescriptors(other->pid())) {
    // Compares only the part from the arrow on, because the same pipe may have a different
    // descriptor number in each process.
    const auto target = theirs.substr(theirs.find(" -> "));
    for (const auto& mine : descriptors) {
      EXPECT_EQ(mine.find(target), std::string::npos) << mine;
    }
  }
}

// A server's tree carries its runner's mark, never the sign of what torvik starts for itself, which
// it would inherit from the environment it is given.
TEST(ProcessRunner, TheChildCarriesItsMarkAndNotTheSignOfTorviksOwnLaunches) {
  test::RunnerKit kit;
  auto spec = kit.spec("/bin/sleep", {"30"});
  // Planted in both the base environment and the entry's own variables, so the test fails if
  // either way in is left open.
  spec.baseEnvironment[OwnLaunches::kVariable] = "1-2";
  spec.env[OwnLaunches::kVariable] = "3-4";
  auto started = kit.start(spec);
  ASSERT_TRUE(started);
  const pid_t pid = started.value()->pid();
  // Until the child's exec is done its environment may not show yet. Without this wait, the
  // missing variable below would prove nothing.
  ASSERT_TRUE(test::waitUntil([&] { return kit.services.table.variableOf(pid, ChildMarker::kVariable); }));
  EXPECT_EQ(kit.services.table.variableOf(pid, OwnLaunches::kVariable), std::nullopt);
  EXPECT_FALSE(OwnLaunches::isOwn(pid, kit.services.table));
}

TEST(ProcessRunner, KeepsTheLatestQueuedMessagesInOrder) {
  test::RunnerKit kit;
  auto runner = kit.run(
      kit.script("burst.sh", "i=1\nwhile [ $i -le 300 ]; do echo \"{\\\"n\\\":$i}\"; i=$((i+1)); done\n"));
  ASSERT_TRUE(runner);
  // Nothing is read before the output has ended. An earlier read would take a message out of the
  // queue and change which ones are dropped.
  ASSERT_TRUE(runner->waitForStdoutEnd(10s));
  // Messages 45 to 300 are 256 in number: the queue kept the newest 256 and dropped the first 44.
  for (int n = 45; n <= 300; ++n) {
    auto message = runner->readMessage(1s);
    ASSERT_TRUE(message) << n;
    ASSERT_EQ(message.value(), "{\"n\":" + std::to_string(n) + "}");
  }
  // Once the queue is empty, the ended output gives noData instead of a wait until the time-out.
  auto after = runner->readMessage(1s);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().error()->kind(), ProbeError::Kind::noData);
}

TEST(ProcessRunner, CapsStandardErrorToItsHeadAndTail) {
  test::RunnerKit kit;
  // Writes 3 MiB without a line end, more than head and tail can hold together.
  auto runner = kit.run(kit.script("chatty.sh", "head -c 3145728 /dev/zero | tr '\\000' 'e' >&2\n"));
  ASSERT_TRUE(runner);
  ASSERT_TRUE(runner->waitForExit(10s));
  runner->terminateAndReap(500ms);
  // One long line: its head and tail stand on either side of the mark.
  const std::string text = runner->stderrString();
  const auto mark = text.find("\u2026");
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(mark, ProcessRunner::kStderrHeadBytes);
  // Sizes are in bytes, and the mark takes three of them in UTF-8. The tail is only checked
  // against a range, from 512 KiB to 1 MiB.
  const std::size_t tail = text.size() - mark - std::string("\u2026").size();
  EXPECT_GE(tail, 512u * 1024);
  EXPECT_LE(tail, 1024u * 1024);
  EXPECT_LE(runner->retainedBytes(), ProcessRunner::kStderrHeadBytes + ProcessRunner::kStderrTailTrimAt);
}

TEST(ProcessRunner, MemoryStaysBoundedUnderAFlood) {
  // Standard error keeps head and tail, unframed noise is dropped, queued messages are capped.
  const std::size_t bound = ProcessRunner::kStderrHeadBytes + ProcessRunner::kStderrTailTrimAt +
                            MCPMessageBuffer::kMaxNoiseBytes + ProcessRunner::kMaxQueuedMessages * 128;
  for (const char* mode : {"noise", "json", "raw"}) {
    SCOPED_TRACE(mode);
    test::RunnerKit kit;
    auto runner = kit.run(test::fixtureServer("floods.sh"), {mode});
    ASSERT_TRUE(runner);
    // Samples the size six times over about 300 ms, while the flood is running, since a check at
    // the end alone could miss a peak.
    for (int i = 0; i < 6; ++i) {
      std::this_thread::sleep_for(50ms);
      EXPECT_LE(runner->retainedBytes(), bound);
    }
    runner->terminateAndReap(100ms);
    EXPECT_TRUE(kit.services.marker.survivors().empty());
  }
}

TEST(ProcessRunner, DistillsAReasonFromStandardError) {
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("exits-nonzero.sh"));
  ASSERT_TRUE(runner);
  runner->waitForExit(5s);
  runner->terminateAndReap(500ms);
  EXPECT_EQ(runner->stderrReason(2, 240, {}),
            "npm ERR! code ENOENT Error: Cannot find module '/missing/index.js'");
  // The server had already exited with 1 by itself, and the later teardown does not replace that
  // with a signal.
  EXPECT_EQ(runner->termination(), (Termination{Termination::Reason::exit, 1}));
}

TEST(ProcessRunner, ReadersLearnThatOutputEnded) {
  test::RunnerKit kit;
  auto runner = kit.run(kit.script("quiet.sh", "sleep 0.2\n"));
  ASSERT_TRUE(runner);
  // The script ends after 0.2 s, long before the 10 s are over. The reader has to be woken by the
  // end of the output, as a time-out would be an error of another kind.
  auto message = runner->readMessage(10s);
  ASSERT_FALSE(message);
  EXPECT_EQ(message.error().error()->kind(), ProbeError::Kind::noData);
}

TEST(ProcessRunner, AFramingFailureReachesEveryLaterReaderAfterTheQueuedMessages) {
  test::RunnerKit kit;
  // One good message, then a header with a bad length, then a million zero bytes that must be read
  // and thrown away so that the child can finish writing.
  auto runner =
      kit.run(kit.script("broken.sh", "echo '{\"id\":1}'\nprintf 'Content-Length: x\\r\\n\\r\\n{}'\n"
                                      "cat /dev/zero | head -c 1000000\n"));
  ASSERT_TRUE(runner);
  auto first = runner->readMessage(5s);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.value(), "{\"id\":1}");
  // Reading twice shows that the failure is not used up by the first reader who gets it.
  for (int i = 0; i < 2; ++i) {
    auto failed = runner->readMessage(5s);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description({}), "Protocol error: Invalid Content-Length header");
  }
  // Every byte has passed through the runner once standard output has ended.
  ASSERT_TRUE(runner->waitForStdoutEnd(10s));
  EXPECT_LT(runner->retainedBytes(), 64u * 1024) << "nothing after the failure is kept";
}

TEST(ProcessRunner, WaitingForAMessageTimesOutOrIsCancelled) {
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("silent.sh"));
  ASSERT_TRUE(runner);
  const auto timedOut = runner->readMessage(100ms);
  ASSERT_FALSE(timedOut);
  EXPECT_TRUE(timedOut.error().isTimeout());
  EXPECT_EQ(timedOut.error().description({}), "Timed out after 0.1s");

  std::stop_source stop;
  // Cancelled while it waits (a 30 s wait that ran out would be a time-out, not a cancellation).
  std::thread canceller([&] {
    // Requests the stop only when the reader is counted as waiting, so the test covers waking a
    // blocked reader and not a token that was stopped beforehand.
    test::waitUntil([&] { return runner->waitingReaders() == 1; });
    stop.request_stop();
  });
  const auto cancelled = runner->readMessage(30s, stop.get_token());
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().isCancelled());
  // A cancelled reader must leave the waiting list, or a later message could be handed to nobody.
  EXPECT_EQ(runner->waitingReaders(), 0u);
}

TEST(ProcessRunner, MessagesGoToWaitingReadersOldestFirst) {
  test::RunnerKit kit;
  // The server answers only once both readers wait.
  auto runner = kit.run(kit.script("later.sh", "read -r go\necho '{\"n\":1}'\necho '{\"n\":2}'\nsleep 5\n"));
  ASSERT_TRUE(runner);
  // Both start as errors, so the check after the joins fails unless each thread has stored a
  // message.
  ProbeOutcome<std::string> first = Unexpected(ProbeError::noData());
  ProbeOutcome<std::string> second = Unexpected(ProbeError::noData());
  std::thread early([&] { first = runner->readMessage(30s); });
  // Starting the second thread only after the first is counted fixes which reader is the older.
  ASSERT_TRUE(test::waitUntil([&] { return runner->waitingReaders() == 1; }));
  std::thread late([&] { second = runner->readMessage(30s); });
  ASSERT_TRUE(test::waitUntil([&] { return runner->waitingReaders() == 2; }));
  // write() returns an error, or nothing on success, so false is the good result here.
  EXPECT_FALSE(runner->write("go\n"));
  early.join();
  late.join();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value(), "{\"n\":1}");
  EXPECT_EQ(second.value(), "{\"n\":2}");
}

TEST(ProcessRunner, WritesFailOnceTheChildIsGone) {
  test::RunnerKit kit;
  // The test runner does not ignore SIGPIPE: a write into a closed pipe must not end it.
  auto closedInput = kit.run(kit.script("deaf.sh", "exec 0<&-\necho '{\"ready\":1}'\nsleep 5\n"));
  ASSERT_TRUE(closedInput);
  ASSERT_TRUE(closedInput->readMessage(10s)) << "the child has closed its input";
  const auto broken = closedInput->write("{}\n");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->description({}), "Broken pipe");

  // Here the process itself has ended, and the write is refused with another text than for a
  // closed pipe.
  auto ended = kit.run("/bin/true");
  ASSERT_TRUE(ended);
  ASSERT_TRUE(ended->waitForExit(5s));
  const auto gone = ended->write("{}\n");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->description({}), "Spawn error: Process is not running");

  auto torn = kit.run(test::fixtureServer("silent.sh"));
  ASSERT_TRUE(torn);
  // The write works before the teardown, which shows that the later refusal comes from the
  // teardown and not from the server.
  EXPECT_FALSE(torn->write("{}\n"));
  torn->terminateAndReap(500ms);
  EXPECT_EQ(torn->write("{}\n")->description({}), "Spawn error: Process is not running");
}

TEST(ProcessRunner, KeepsRawOutputForOneShotCommandsUpToItsCap) {
  test::RunnerKit kit;
  auto launch =
      kit.spec(kit.script("oneshot.sh", "echo 'Authorization: Bearer x'\nhead -c 3000000 /dev/zero\n"));
  // Set so that the output is kept as it came; the first line is not a framed message, and the
  // zero bytes behind it have no line end.
  launch.capturesRawStdout = true;
  auto started = kit.start(launch);
  ASSERT_TRUE(started);
  auto& runner = *started.value();
  ASSERT_TRUE(runner.waitForStdoutEnd(10s));
  EXPECT_TRUE(runner.stdoutFinished());
  const std::string raw = runner.rawStdout();
  // Searching backwards from position 0 only matches at the very start, so this proves that the
  // head of the output is kept.
  EXPECT_EQ(raw.rfind("Authorization: Bearer x\n", 0), 0u);
  // The cap is not exact to the byte: the output must reach it and may run over by less than 64
  // KiB.
  EXPECT_GE(raw.size(), ProcessRunner::kRawStdoutBytes);
  EXPECT_LT(raw.size(), ProcessRunner::kRawStdoutBytes + 65536);
}

} // namespace
} // namespace torvik::process_runner_test

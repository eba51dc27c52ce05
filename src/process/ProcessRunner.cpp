/*
 * Starts one child process with three pipes and forwards everything done with it afterwards to a
 * shared RunnerCore. The start path settles the environment and the executable first, then makes
 * the pipes, and launches only once admission and the core are in hand, so an early failure leaves
 * no child behind. After the launch the core takes over the child and the write end of its input,
 * and two threads drain its output into that same core. The later calls go through the core, which
 * is therefore where callers and reader threads meet.
 */
#include "process/ProcessRunner.h"

#include "platform/Unicode.h"
#include "platform/UniqueFd.h"
#include "process/BootTicks.h"
#include "process/ChildMarker.h"
#include "process/OwnLaunches.h"
#include "process/PathResolver.h"
#include "process/ProcessLauncher.h"
#include "process/RunnerCore.h"
#include "process/StderrText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace torvik {

namespace {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

// Both ends must sit above 2: SpawnRequest takes a low descriptor only as its own number, and
// pipe2 may return 0 and 1 when this process runs with its standard streams closed. Moving an end
// can fail too, hence the check on both.
bool makePipe(Pipe& pipe) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  pipe.read.reset(movedAboveStandard(fds[0]));
  pipe.write.reset(movedAboveStandard(fds[1]));
  return pipe.read.get() >= 0 && pipe.write.get() >= 0;
}

// Follows symbolic links, so a dangling link counts as missing, while a folder counts as existing.
bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Looks only at the first argument: "Server.MJS" gives ".mjs" and true, but "--flag" followed by
// "main.js" gives false. A variable the entry sets itself, whatever its value, is left as it is.
bool runsAsNodeScript(const std::string& resolved, const LaunchSpec& spec) {
  if (resolved.find(".app/Contents/MacOS/") == std::string::npos ||
      spec.env.count("ELECTRON_RUN_AS_NODE") != 0 || spec.args.empty()) {
    return false;
  }
  const std::string extension =
      Unicode::lowercased(std::filesystem::path(spec.args.front()).extension().string());
  return extension == ".js" || extension == ".mjs" || extension == ".cjs";
}

} // namespace

ProcessRunner::ProcessRunner(std::shared_ptr<RunnerCore> core) : m_core(std::move(core)) {}

ProbeOutcome<std::unique_ptr<ProcessRunner>> ProcessRunner::start(const LaunchSpec& spec,
                                                                  const ProcessServices& services) {
  const PathResolver& resolver = services.resolver;
  // Comes before the command lookup, which takes this environment as input.
  TextMap environment = resolver.processEnvironment(spec.env, spec.baseEnvironment);
  std::string resolved = resolver.resolveCommand(spec.command, environment);

  const bool hasSlash = resolved.find('/') != std::string::npos;
  // The checks below run in this process's own folder, so a relative path is first tied to the
  // child's: "./bin/../server" with the folder "/srv/app" becomes "/srv/app/server". Without an
  // existing folder it stays relative.
  if (hasSlash && resolved.front() != '/' && spec.workingDirectory &&
      resolver.isExistingFolder(*spec.workingDirectory)) {
    const std::filesystem::path folder = resolver.expandTilde(*spec.workingDirectory);
    resolved = (folder / resolved).lexically_normal().string();
  }
  if (runsAsNodeScript(resolved, spec)) {
    environment.insert_or_assign("ELECTRON_RUN_AS_NODE", std::string("1"));
  }

  if (!hasSlash) {
    return Unexpected(ProbeError::spawnFailed("Command not found: " + spec.command));
  }
  if (!fileExists(resolved)) {
    if (resolved.front() == '/') {
      return Unexpected(ProbeError::spawnFailed("Command not found: " + resolved));
    }
    return Unexpected(ProbeError::spawnFailed("Command not found: " + resolved +
                                              " (a relative path, and this config names no folder for it)"));
  }
  if (!resolver.isExecutableFile(resolved)) {
    return Unexpected(ProbeError::spawnFailed("Not executable: " + resolved));
  }

  Pipe input;
  Pipe output;
  Pipe errors;
  if (!makePipe(input) || !makePipe(output) || !makePipe(errors)) {
    return Unexpected(
        ProbeError::spawnFailed(std::string("Could not create pipes: ") + std::strerror(errno)));
  }
  // Writes wait for room with poll, so a stuck child never blocks a write for good.
  ::fcntl(input.write.get(), F_SETFL, ::fcntl(input.write.get(), F_GETFL) | O_NONBLOCK);

  SpawnRequest request;
  request.path = resolved;
  request.argv.push_back(resolved);
  request.argv.insert(request.argv.end(), spec.args.begin(), spec.args.end());
  request.environment = std::move(environment);
  // A folder that does not exist is left out of the request and does not fail the start.
  if (spec.workingDirectory && resolver.isExistingFolder(*spec.workingDirectory)) {
    request.workingDirectory = resolver.expandTilde(*spec.workingDirectory);
  }
  // The request only borrows these numbers, so the pipes must stay open until the launch returns.
  request.stdinFd = input.read.get();
  request.stdoutFd = output.write.get();
  request.stderrFd = errors.write.get();

  // Once the teardown of the quit has begun no child starts any more. While the admission is held,
  // no orphan is taken for a leftover of servers that are done: it may be this server's.
  auto admission = services.live.admit();
  if (!admission) {
    return Unexpected(ProbeError::spawnFailed("Not started: torvik is ending"));
  }
  auto core = std::make_shared<RunnerCore>(services.table, services.live.table(), spec.capturesRawStdout);
  if (!core->isUsable()) {
    return Unexpected(
        ProbeError::spawnFailed(std::string("Could not create event descriptors: ") + std::strerror(errno)));
  }
  // Every process of the child's tree inherits the mark, however it is regrouped or re-parented;
  // and none carries the sign of what this process starts for itself, which would keep its
  // daemons from being ended.
  std::string childMark = ChildMarker::next();
  request.environment->insert_or_assign(ChildMarker::kVariable, childMark);
  request.environment->erase(OwnLaunches::kVariable);
  // Taken before the launch, so that the child and whatever it forks at once count as created
  // after it.
  const LaunchMark mark = services.table.launchMark();
  // Start time fallback: ticks since boot read just before the launch, on the kernel's own clock.
  const StartTime beforeLaunch = BootTicks::now();
  const LaunchResult launched = services.launcher.launch(request);
  // The child holds its own copies now; ours would keep end of file from ever coming.
  input.read.reset();
  output.write.reset();
  errors.write.reset();
  // The reason comes from the result and not from errno, which closing the pipe ends may have
  // changed.
  if (launched.pid <= 0) {
    return Unexpected(
        ProbeError::spawnFailed("Could not launch " + resolved + ": " + std::strerror(launched.error)));
  }

  // A child that has already ended is a zombie and yields no start time. The fallback is no later
  // than the real start: with 5000 read before and a start at 5002, a "not before 5000" test still
  // admits its group.
  auto rootStarted = services.table.startTime(launched.pid);
  // Must precede keep(), which records the root that the core knows only from here on.
  core->adopt(launched.pid, std::move(input.write), rootStarted ? rootStarted : beforeLaunch, mark,
              childMark);
  admission->keep(core, ChildRecord::Child{core->root(), std::move(childMark)});

  std::unique_ptr<ProcessRunner> runner(new ProcessRunner(core));
  // If the second thread cannot start, the first is already running; the destructor then joins
  // that one and skips the other. Each thread holds its own share of the core.
  for (auto [pipe, thread, isStdout] : {std::tuple{&output, &runner->m_stdoutReader, true},
                                        std::tuple{&errors, &runner->m_stderrReader, false}}) {
    try {
      *thread = std::thread(RunnerCore::drain, core, std::move(pipe->read), isStdout);
    } catch (const std::system_error& error) {
      // Destroying the runner kills the child that was started.
      return Unexpected(
          ProbeError::spawnFailed(std::string("Could not start a reader thread: ") + error.what()));
    }
  }
  return runner;
}

// The order matters: a process that still holds a pipe's write end would keep end of file away, so
// the readers are told to give up before they are joined. Both joins are needed, since destroying
// a joinable std::thread ends the whole program.
ProcessRunner::~ProcessRunner() {
  m_core->forceKill();
  m_core->abandonReaders();
  if (m_stdoutReader.joinable()) {
    m_stdoutReader.join();
  }
  if (m_stderrReader.joinable()) {
    m_stderrReader.join();
  }
}

std::optional<ProbeFailure> ProcessRunner::write(std::string_view bytes) {
  return m_core->write(bytes);
}

ProbeOutcome<std::string> ProcessRunner::readMessage(Duration timeout, std::stop_token stop) {
  return m_core->readMessage(timeout, std::move(stop));
}

std::size_t ProcessRunner::waitingReaders() const {
  return m_core->waitingReaders();
}

std::string ProcessRunner::stderrString() const {
  return m_core->stderrString();
}

std::string ProcessRunner::stderrReason(std::size_t maxTailLines,
                                        std::size_t maxLength,
                                        const std::vector<std::string>& known) const {
  return StderrText::reason(stderrString(), maxTailLines, maxLength, known);
}

pid_t ProcessRunner::pid() const {
  return m_core->pid();
}

bool ProcessRunner::isRunning() const {
  return m_core->isRunning();
}

std::optional<Termination> ProcessRunner::termination() const {
  return m_core->termination();
}

bool ProcessRunner::waitForExit(Duration timeout) const {
  return m_core->waitForExit(timeout);
}

bool ProcessRunner::stdoutFinished() const {
  return m_core->stdoutFinished();
}

// Not the same as waiting for the exit: a descendant that inherited the pipe can keep the output
// open after the child has ended, and a child can close its output and run on.
bool ProcessRunner::waitForStdoutEnd(Duration timeout) const {
  return m_core->waitForStdoutEnd(timeout);
}

std::string ProcessRunner::rawStdout() const {
  return m_core->rawStdout();
}

std::size_t ProcessRunner::retainedBytes() const {
  return m_core->retainedBytes();
}

void ProcessRunner::terminateAndReap(Duration gracePeriod) {
  m_core->terminateAndReap(gracePeriod);
}

void ProcessRunner::forceKill() {
  m_core->forceKill();
}

// A zero or negative duration returns without sleeping.
void ProcessRunner::pause(Duration duration) {
  std::this_thread::sleep_for(duration);
}

} // namespace torvik

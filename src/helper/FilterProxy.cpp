#include "helper/FilterProxy.h"

#include "helper/FilterKeeper.h"
#include "helper/FilterProxyChild.h"
#include "helper/HideFile.h"
#include "helper/LineRelay.h"
#include "helper/LockedHandle.h"
#include "masking/VisibleText.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace torvik::FilterProxy {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kReadSize = 256 * 1024;
constexpr std::size_t kReaderStack = 1'048'576;
constexpr int kChildPipeSize = 256 * 1024;
constexpr std::string_view kUsage = "usage: torvik-mcp filter --hide-file <path> -- <command> [arguments]";

// Everything the proxy's threads share. It lives for the whole process: the process always ends
// through _exit, never by unwinding.
struct Proxy {
  FilterKeeper::Keeper keeper;
  ChildProcess child; // the keeper, which ends when the server's whole tree has
  UniqueFd childInput;
  UniqueFd childOutput;
  HideFile* hideFile = nullptr;
  LockedHandle* output = nullptr;
  sigset_t stopSignals{};

  // How far the process is on its way out.
  enum class Ending {
    none,
    inputEnded, // the agent's input ended and the child is given its time: a signal still decides
    decided,    // one of the three ways out has taken charge
  };

  std::mutex lock;
  std::condition_variable changed;
  Ending ending = Ending::none;
  bool childEnded = false; // seen by the watcher
  std::optional<Termination> childEnd;
  bool readerDone = false; // the server's last output reached the agent

  // The first of end of input, the child's end and a signal to get here decides how the process
  // ends; the others stand aside. The end of input only decides once the child has had its time,
  // so a signal that comes with it, or while the child is given its time, still wins: it was
  // sent before the proxy had any reason to end. `overInput` takes charge during that time too.
  bool claimEnding(bool overInput) {
    std::lock_guard guard(lock);
    if (ending == Ending::decided || (ending == Ending::inputEnded && !overInput)) {
      return false;
    }
    ending = Ending::decided;
    return true;
  }

  // The agent's input ended first: the end of input waits for the child, and decides after that.
  bool claimInputEnd() {
    std::lock_guard guard(lock);
    if (ending != Ending::none) {
      return false;
    }
    ending = Ending::inputEnded;
    return true;
  }

  template <typename Predicate> bool waitFor(std::chrono::milliseconds limit, Predicate predicate) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, limit, predicate);
  }
};

[[noreturn]] void endProcess(int status) {
  ::_exit(status);
}

[[noreturn]] void standAside(Proxy& proxy) {
  std::unique_lock guard(proxy.lock);
  for (;;) {
    proxy.changed.wait(guard);
  }
}

// Standard descriptors that were closed would otherwise be handed out by pipe2() and then be
// overwritten when the child's descriptors are set up.
void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      ::open("/dev/null", O_RDWR);
    }
  }
}

// Screens of whole chunks: the quick tests look for byte sequences that no line feed can split, so
// a chunk without them holds no line with them.
bool mayRefuse(std::string_view chunk, const ToolFilterCore::ToolNames& hidden) {
  return ToolFilterCore::mayCallTool(chunk) && ToolFilterCore::mayNameHidden(chunk, hidden);
}

bool mayRewrite(std::string_view chunk, const ToolFilterCore::ToolNames&) {
  return ToolFilterCore::mayListTools(chunk);
}

// One line from the agent while tools are hidden: forwarded to the server as received, dropped,
// or answered here.
LineRelay::Decision pass(Proxy& proxy, std::string_view line, const ToolFilterCore::ToolNames& hidden) {
  using Kind = LineRelay::Decision::Kind;
  // The quick tests look for ASCII only, so they answer the same on the bytes as received as on
  // their decoded text; most lines end here without a copy.
  if (hidden.empty() || !ToolFilterCore::mayCallTool(line) || !ToolFilterCore::mayNameHidden(line, hidden)) {
    return {Kind::asReceived, {}};
  }
  std::string storage;
  auto action = ToolFilterCore::fromClient(ToolFilterCore::asText(line, storage), hidden);
  switch (action.kind) {
  case ToolFilterCore::ClientAction::Kind::forward:
    return {Kind::asReceived, {}};
  case ToolFilterCore::ClientAction::Kind::drop:
    break;
  case ToolFilterCore::ClientAction::Kind::reply:
    proxy.output->writeLine(action.text);
    break;
  }
  return {Kind::dropped, {}};
}

LineRelay::Decision relayToAgent(std::string_view line, const ToolFilterCore::ToolNames& hidden) {
  if (auto changed = filtered(line, hidden)) {
    return {LineRelay::Decision::Kind::replaced, std::move(*changed)};
  }
  return {LineRelay::Decision::Kind::asReceived, {}};
}

// Server to agent, on a thread of its own.
void* readServer(void* argument) {
  auto& proxy = *static_cast<Proxy*>(argument);
  std::string buffer(kReadSize, '\0');
  LineRelay relay(*proxy.hideFile, mayRewrite, relayToAgent,
                  [&proxy](std::vector<iovec>& parts) { proxy.output->writeParts(parts); });
  for (;;) {
    const ssize_t count = ::read(proxy.childOutput.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    relay.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  relay.finish();
  {
    std::lock_guard guard(proxy.lock);
    proxy.readerDone = true;
  }
  proxy.changed.notify_all();
  return nullptr;
}

// Watches for the child's end; when it comes first, lets its last output through and ends.
void* watchChild(void* argument) {
  auto& proxy = *static_cast<Proxy*>(argument);
  proxy.child.awaitExit();
  {
    std::lock_guard guard(proxy.lock);
    proxy.childEnded = true;
    proxy.childEnd = proxy.child.termination(); // nothing when it cannot be read: not a normal exit
  }
  proxy.changed.notify_all();
  if (!proxy.claimEnding(false)) {
    return nullptr; // decided already, or the end of input, which waits for this, decides
  }
  proxy.waitFor(2000ms, [&proxy] { return proxy.readerDone; });
  endProcess(statusOf(proxy.childEnd));
}

// The only receiver of SIGTERM, SIGINT and SIGHUP: they are blocked in every other thread.
void* takeSignals(void* argument) {
  auto& proxy = *static_cast<Proxy*>(argument);
  for (;;) {
    int signal = 0;
    if (::sigwait(&proxy.stopSignals, &signal) != 0) {
      continue;
    }
    if (proxy.claimEnding(true)) {
      FilterKeeper::stop(proxy.keeper, proxy.child);
      endProcess(128 + signal);
    }
  }
}

bool startThread(void* (*body)(void*), Proxy& proxy, std::size_t stackSize) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stackSize != 0) {
    pthread_attr_setstacksize(&attributes, stackSize);
  }
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attributes, body, &proxy) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

[[noreturn]] void endOfInput(Proxy& proxy) {
  if (!proxy.claimInputEnd()) {
    standAside(proxy);
  }
  proxy.childInput.close(); // the server sees the end of its input; an error changes nothing
  const bool exited = proxy.waitFor(3000ms, [&proxy] { return proxy.childEnded; });
  if (!proxy.claimEnding(true)) {
    standAside(proxy); // a signal came meanwhile and ends the process
  }
  if (!exited) {
    FilterKeeper::stop(proxy.keeper, proxy.child);
  }
  proxy.waitFor(1000ms, [&proxy] { return proxy.readerDone; });
  endProcess(statusOf(proxy.child.termination()));
}

} // namespace

void fail(std::string_view message, int status) {
  // The command and the hide file's path are the agent's config's words: shown, never acted on by
  // the terminal or log they reach.
  writeLineTo(STDERR_FILENO, "torvik-mcp filter: " + VisibleText::line(message));
  endProcess(status);
}

std::optional<std::string> filtered(std::string_view line, const ToolFilterCore::ToolNames& hidden) {
  // Most lines end at the core's quick test for a tool list, without a copy.
  return ToolFilterCore::changedFromServer(line, hidden);
}

void run(const std::vector<std::string>& arguments) {
  const auto invocation = FilterCommandLine::invocation(arguments);
  if (!invocation) {
    fail(kUsage, kUsageStatus);
  }
  ensureStandardDescriptors();
  // Writing to a closed pipe must fail with EPIPE instead of ending the proxy. An inherited
  // "ignore" for SIGCHLD would make the kernel reap the child before its status is read.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGCHLD, SIG_DFL);

  static Proxy proxy;
  // Blocked before any thread exists, so that every thread inherits the mask and only the
  // signal thread takes them; one that arrives early waits for it.
  sigemptyset(&proxy.stopSignals);
  sigaddset(&proxy.stopSignals, SIGTERM);
  sigaddset(&proxy.stopSignals, SIGINT);
  sigaddset(&proxy.stopSignals, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &proxy.stopSignals, nullptr);

  // A hide file that does not count is said on standard error, which agents keep in their logs.
  static HideFile hideFile(invocation->hideFile, [](const std::string& line) {
    writeLineTo(STDERR_FILENO, "torvik-mcp filter: " + VisibleText::line(line));
  });
  static LockedHandle output(STDOUT_FILENO);
  proxy.hideFile = &hideFile;
  proxy.output = &output;

  const auto executable = resolve(invocation->command, std::getenv("PATH"));
  if (!executable) {
    fail(executable.error().message, executable.error().status);
  }
  int toChild[2];
  int fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
    fail("could not start " + invocation->command, kNotFoundStatus);
  }
  UniqueFd childReads(toChild[0]);
  UniqueFd childWrites(fromChild[1]);
  proxy.childInput.reset(toChild[1]);
  proxy.childOutput.reset(fromChild[0]);
  // Larger pipes to the server halve the system calls and wake-ups for a long result; a refusal
  // (the user's pipe quota is spent) changes nothing else.
  ::fcntl(proxy.childInput.get(), F_SETPIPE_SZ, kChildPipeSize);
  ::fcntl(proxy.childOutput.get(), F_SETPIPE_SZ, kChildPipeSize);
  // The keeper is forked here, before any thread of the filter runs.
  proxy.keeper = FilterKeeper::start(*executable, invocation->arguments, childReads.get(), childWrites.get());
  if (proxy.keeper.pid < 0 || proxy.keeper.server < 0) {
    fail("could not start " + invocation->command, kNotFoundStatus);
  }
  // The server holds its own copies now; ours would keep the end of its output from coming.
  childReads.reset();
  childWrites.reset();
  proxy.child.adopt(proxy.keeper.pid);
  // Read once now, so that a hide file that does not count is reported at the start, not at the
  // first line.
  hideFile.current();

  if (!startThread(watchChild, proxy, 256 * 1024) || !startThread(takeSignals, proxy, 256 * 1024) ||
      !startThread(readServer, proxy, kReaderStack)) {
    FilterKeeper::stop(proxy.keeper, proxy.child);
    endProcess(1);
  }

  // Agent to server, on the calling thread.
  std::string buffer(kReadSize, '\0');
  // Only this thread writes to the child's input; a failed write (the server has gone) loses the
  // lines.
  LineRelay relay(
      hideFile, mayRefuse,
      [](std::string_view line, const ToolFilterCore::ToolNames& hidden) {
        return pass(proxy, line, hidden);
      },
      [](std::vector<iovec>& parts) { writePartsTo(proxy.childInput.get(), parts); });
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    relay.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  relay.finish();
  endOfInput(proxy);
}

} // namespace torvik::FilterProxy

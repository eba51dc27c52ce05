#include "platform/ScopeGuard.h"
#include "process/AdoptedChildren.h"
#include "process/ProcessTree.h"
#include "process/RunnerCore.h"

#include <algorithm>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace torvik {

namespace {

using namespace std::chrono_literals;

constexpr auto kAfterKill = 500ms;     // the root's end after SIGKILL
constexpr auto kLeftoverGrace = 300ms; // leftovers between SIGTERM and SIGKILL
constexpr auto kLeftoverStep = 20ms;
constexpr auto kSettleAfterKill = 100ms; // killed leftovers' end
constexpr auto kStderrDrain = 300ms;
// Stopped readers end at once once they run; only a machine that runs nothing for that long makes
// the teardown go on without their last output.
constexpr auto kReadersEnd = 5s;
constexpr auto kForcedReap = 100ms;

} // namespace

void RunnerCore::signalTree(int signalNumber, const std::vector<TreeMember>& tree) {
  // Deepest first, so a parent cannot restart a child it sees die.
  for (const auto& member : tree) {
    m_table.signal(member, signalNumber);
  }
  // Our unreaped child keeps its pid, so it needs no identity check.
  m_child.signal(signalNumber);
}

std::vector<TreeMember> RunnerCore::groupMembers() const {
  if (!m_rootStarted) {
    return {};
  }
  return ProcessTree::groupMembers(m_child.pid(), *m_rootStarted, m_table, m_launchMark);
}

std::vector<TreeMember> RunnerCore::adoptedOrphans() const {
  // A daemon the child double-forked into a session of its own is in neither its tree nor its
  // group; it came back to this process, and carries the child's mark.
  const std::vector<TreeMember> orphans =
      AdoptedChildren::marked(m_table, [this](std::string_view mark) { return mark == m_mark; });
  if (orphans.empty()) {
    return orphans;
  }
  std::vector<pid_t> roots;
  for (const auto& orphan : orphans) {
    roots.push_back(orphan.pid);
  }
  return ProcessTree::merged(orphans,
                             ProcessTree::descendantsOfAll(roots, m_table.processesSince(m_launchMark)));
}

std::vector<TreeMember> RunnerCore::killTree(const std::vector<TreeMember>& seeds) {
  // A process that forks while its parent is being killed would escape as an orphan of another
  // session. So the tree is frozen first and only frozen processes are killed.
  const std::vector<TreeMember> frozen =
      ProcessTree::freezeTree(m_child.pid(), m_rootStarted, seeds, m_table, m_launchMark);
  for (const auto& member : frozen) {
    m_table.signal(member, SIGKILL);
  }
  m_child.signal(SIGKILL);
  return frozen;
}

void RunnerCore::stopLeftovers(const std::vector<TreeMember>& tree) {
  std::vector<TreeMember> survivors;
  for (const auto& member :
       ProcessTree::merged(ProcessTree::merged(tree, groupMembers()), adoptedOrphans())) {
    if (m_table.isSame(member)) {
      survivors.push_back(member);
    }
  }
  if (survivors.empty()) {
    return;
  }
  for (const auto& member : survivors) {
    m_table.signal(member, SIGTERM);
  }
  const auto deadline = std::chrono::steady_clock::now() + kLeftoverGrace;
  for (;;) {
    std::erase_if(survivors, [this](const TreeMember& m) { return !m_table.isSame(m); });
    if (survivors.empty() || std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(kLeftoverStep);
  }
  if (survivors.empty()) {
    return;
  }
  std::vector<TreeMember> killed = ProcessTree::merged(survivors, killTree(survivors));
  // SIGKILL takes effect asynchronously; give the processes a moment to be gone for real.
  const auto killDeadline = std::chrono::steady_clock::now() + kSettleAfterKill;
  for (;;) {
    std::erase_if(killed, [this](const TreeMember& m) { return !m_table.isSame(m); });
    if (killed.empty() || std::chrono::steady_clock::now() >= killDeadline) {
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
}

void RunnerCore::terminateAndReap(Duration gracePeriod) {
  {
    const std::lock_guard lock(m_stateMutex);
    if (m_didTerminate) {
      return;
    }
    m_didTerminate = true;
  }
  const ScopeGuard finish([this] {
    {
      const std::lock_guard lock(m_treeMutex);
      m_teardownTree.reset();
    }
    leaveRegistry();
  });

  const bool running = isRunning();
  const std::vector<TreeMember> tree =
      running ? ProcessTree::treeSnapshot(m_child.pid(), m_table, m_launchMark) : std::vector<TreeMember>{};
  bool killNow = false;
  {
    // A forced kill during the waits below still reaches the same processes; one that came while
    // the tree was being read is carried out now.
    const std::lock_guard lock(m_treeMutex);
    m_teardownTree = tree;
    killNow = m_killRequested;
  }
  closeStdin();
  if (killNow) {
    const std::lock_guard lock(m_treeMutex);
    killTree(tree);
  }
  if (running) {
    // The snapshot was taken a moment ago, with nothing in between but closing standard input.
    signalTree(SIGTERM, tree);
    if (!waitForExit(gracePeriod)) {
      killTree(tree);
      waitForExit(kAfterKill);
    }
  }
  stopLeftovers(tree);
  // What of the tree was killed after its parent and came back to this process is reaped as it
  // ends.
  AdoptedChildren::collect();
  {
    // Only now may the kernel release the child's pid and with it the process-group id; a forced
    // kill that is still working from the recorded tree finishes first.
    const std::lock_guard lock(m_treeMutex);
    m_teardownTree.reset();
    m_child.reap();
  }
  {
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait_for(lock, kStderrDrain, [this] { return m_stderrFinished; });
  }
  abandonReaders();
  {
    // What the child wrote before it ended is read before the teardown returns, so its last
    // words are there for the failure reason however late the readers get to run.
    std::unique_lock lock(m_stateMutex);
    m_stateChanged.wait_for(lock, kReadersEnd, [this] { return m_stdoutFinished && m_stderrFinished; });
  }
  failPendingReaders();
}

void RunnerCore::forceKill() {
  bool teardownBegun = false;
  {
    const std::lock_guard lock(m_stateMutex);
    teardownBegun = m_didTerminate;
    m_didTerminate = true;
  }
  if (teardownBegun) {
    // A teardown is in progress: finish it off with the processes it recorded. The lock keeps the
    // teardown from reaping the child meanwhile, so its pid cannot pass to a stranger.
    const std::lock_guard lock(m_treeMutex);
    if (m_teardownTree) {
      killTree(*m_teardownTree);
    } else {
      m_killRequested = true; // the teardown has not recorded its tree yet
    }
    return;
  }
  leaveRegistry();
  closeStdin();
  killTree(ProcessTree::merged(isRunning() ? ProcessTree::treeSnapshot(m_child.pid(), m_table, m_launchMark)
                                           : std::vector<TreeMember>{},
                               adoptedOrphans()));
  abandonReaders();
  failPendingReaders();
  // Reap our own child, which SIGKILL ends at once, or, on a machine too busy for that, the late
  // reaper does once it has ended.
  waitForExit(kForcedReap);
  m_child.reap();
  AdoptedChildren::collect();
}

} // namespace torvik

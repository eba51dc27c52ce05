#include "process/LeftoverChildren.h"

#include "platform/LocalTime.h"
#include "platform/Numbers.h"
#include "process/ProcessTree.h"

#include <algorithm>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace torvik::LeftoverChildren {

namespace {

using Parents = std::unordered_map<pid_t, pid_t>;

Parents parentsOf(const std::vector<ProcessEntry>& entries) {
  Parents parents;
  for (const auto& entry : entries) {
    parents.emplace(entry.pid, entry.parent);
  }
  return parents;
}

// This process and every process it descends from: none of them is ever ended, whatever it
// carries (torvik started from a terminal that a server of a killed torvik opened).
std::unordered_set<pid_t> ancestry(const Parents& parents) {
  std::unordered_set<pid_t> line;
  for (pid_t pid = ::getpid(); pid > 0 && line.insert(pid).second;) {
    const auto found = parents.find(pid);
    pid = found == parents.end() ? 0 : found->second;
  }
  return line;
}

// The processes to end, by the run that left them.
class Findings {
public:
  Findings(ProcessTable& table, std::unordered_set<pid_t> spared)
      : m_table(table), m_spared(std::move(spared)), m_self(ChildMarker::self()) {}

  // True when the run is over: neither this process nor one that still runs.
  bool isGone(const ChildMarker::Instance& run) {
    if (run == m_self) {
      return false;
    }
    const auto known =
        std::find_if(m_runs.begin(), m_runs.end(), [&run](const Run& r) { return r.instance == run; });
    if (known != m_runs.end()) {
      return known->gone;
    }
    m_runs.push_back(Run{run, !m_table.isSame(TreeMember{run.pid, run.started}), {}});
    return m_runs.back().gone;
  }

  void add(const ChildMarker::Instance& run, const std::vector<TreeMember>& processes) {
    auto& seeds =
        std::find_if(m_runs.begin(), m_runs.end(), [&run](const Run& r) { return r.instance == run; })->seeds;
    for (const auto& process : processes) {
      if (m_spared.count(process.pid) == 0 && m_taken.insert(process.pid).second) {
        seeds.push_back(process);
      }
    }
  }

  std::vector<Ended> endAll() {
    std::vector<Ended> ended;
    for (const auto& run : m_runs) {
      if (run.seeds.empty()) {
        continue;
      }
      auto killed = ProcessTree::killTrees(run.seeds, m_table);
      std::erase_if(killed, [this](const TreeMember& m) { return m_spared.count(m.pid) != 0; });
      if (!killed.empty()) {
        ended.push_back(Ended{run.instance, std::move(killed)});
      }
    }
    return ended;
  }

private:
  struct Run {
    ChildMarker::Instance instance;
    bool gone = false;
    std::vector<TreeMember> seeds;
  };

  ProcessTable& m_table;
  const std::unordered_set<pid_t> m_spared;
  const std::optional<ChildMarker::Instance> m_self;
  std::vector<Run> m_runs;
  std::unordered_set<pid_t> m_taken;
};

// Whether a live process sits where an orphan that `run` took in is once `run` is gone: it started
// after `run`, and the kernel handed it on to one of `run`'s own ancestors (a subreaper above it, or
// init), which started before `run`. It carries no mark to prove it, so a process that merely has
// the recorded pid and start time (a record written by hand) is seldom so placed.
bool placedAsItsOrphan(const TreeMember& orphan,
                       const ChildMarker::Instance& run,
                       const Parents& parents,
                       const ProcessTable& table) {
  const auto parent = parents.find(orphan.pid);
  if (orphan.started.ticks < run.started.ticks || parent == parents.end()) {
    return false;
  }
  // A parent outside this pid namespace shows as 0: the reaper of the namespace's init.
  if (parent->second <= 0) {
    return true;
  }
  const auto parentStarted = table.startTime(parent->second);
  return parentStarted && parentStarted->ticks <= run.started.ticks;
}

void addFromRecord(const ChildRecord& record,
                   const Parents& parents,
                   ProcessTable& table,
                   Findings& findings) {
  for (const auto& child : record.children) {
    // The recorded process and its group, only while it is still who it was and still carries the
    // mark it was given: its group id is its own only while it lives, and a process that merely
    // has its pid and start time now (a record written by hand) is a stranger's.
    if (table.isSame(child.process) &&
        table.variableOf(child.process.pid, ChildMarker::kVariable) == child.mark) {
      findings.add(record.parent, {child.process});
      findings.add(record.parent, ProcessTree::groupMembers(child.process.pid, child.process.started, table));
    }
  }
  for (const auto& orphan : record.adopted) {
    if (table.isSame(orphan) && table.runsAsThisUser(orphan.pid) &&
        placedAsItsOrphan(orphan, record.parent, parents, table)) {
      findings.add(record.parent, {orphan});
    }
  }
}

std::string startText(StartTime started,
                      std::optional<int64_t> bootSeconds,
                      uint64_t ticksPerSecond,
                      const icu::TimeZone& zone) {
  if (!bootSeconds || ticksPerSecond == 0) {
    return {};
  }
  const auto seconds = *bootSeconds + static_cast<int64_t>(started.ticks / ticksPerSecond);
  const Date date{std::chrono::seconds(seconds)};
  return ", started " + LocalTime::format(date, "yyyy-MM-dd HH:mm:ss", zone);
}

} // namespace

std::vector<Ended> end(const std::optional<ChildRecord>& record,
                       const std::string& boot,
                       const std::string& home,
                       ProcessTable& table) {
  const auto entries = table.processTable();
  const Parents parents = parentsOf(entries);
  Findings findings(table, ancestry(parents));
  // Pids and start times name a process only within one boot.
  const bool recordOfThisBoot = record && !boot.empty() && record->boot == boot;
  if (recordOfThisBoot && findings.isGone(record->parent)) {
    addFromRecord(*record, parents, table, findings);
  }
  for (const auto& entry : entries) {
    const auto mark = table.variableOf(entry.pid, ChildMarker::kVariable);
    const auto run = mark ? ChildMarker::instanceOf(*mark) : std::nullopt;
    if (!run || !findings.isGone(*run) || !table.runsAsThisUser(entry.pid)) {
      continue;
    }
    // The recorded run's, wherever its servers moved HOME; another run's, where HOME says that
    // it ran over this data folder.
    if ((recordOfThisBoot && *run == record->parent) ||
        (!home.empty() && table.variableOf(entry.pid, "HOME") == home)) {
      findings.add(*run, {TreeMember{entry.pid, entry.started}});
    }
  }
  return findings.endAll();
}

std::optional<std::string> report(const std::vector<Ended>& ended,
                                  std::optional<int64_t> bootSecondsSince1970,
                                  uint64_t ticksPerSecond,
                                  const icu::TimeZone& zone) {
  std::size_t count = 0;
  std::string runs;
  for (const auto& one : ended) {
    count += one.processes.size();
    runs += (runs.empty() ? "" : "; ") + std::string("pid ") + Numbers::text(one.run.pid) +
            startText(one.run.started, bootSecondsSince1970, ticksPerSecond, zone);
  }
  if (count == 0) {
    return std::nullopt;
  }
  return "torvik: ended " + Numbers::text(count) + (count == 1 ? " process" : " processes") + " that " +
         (ended.size() == 1 ? "an earlier torvik" : Numbers::text(ended.size()) + " earlier torviks") +
         " left running (" + runs + ").";
}

} // namespace torvik::LeftoverChildren

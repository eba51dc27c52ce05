/*
 * Finds what a test left running or unreaped by reading /proc afresh on each call. The pid list
 * comes first, then each pid's stat or environ file is read, so a process may vanish in between;
 * its file then reads as empty and it is passed over. ProcessMarker matches on the environment,
 * unreapedChildren on state and parent.
 */
#include "ProcessLeakCheck.h"

#include <atomic>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace torvik::test {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

std::vector<pid_t> allPids() {
  std::vector<pid_t> pids;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      // The whole name must be a number: "self" and "12ab" are skipped.
      if (end != entry->d_name && *end == '\0' && pid > 0) {
        pids.push_back(static_cast<pid_t>(pid));
      }
    }
    ::closedir(proc);
  }
  return pids;
}

// The fields after the command name of /proc/<pid>/stat.
std::string statFields(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // A command name may hold spaces and parentheses, so the last one counts: "7 (a) b) S 1" gives
  // "S 1".
  const auto close = stat.rfind(')');
  return close == std::string::npos ? std::string() : stat.substr(close + 2);
}

} // namespace

ProcessMarker::ProcessMarker() {
  // The counter keeps markers made in this process apart, and the random part those of a reused
  // pid.
  static std::atomic<int> counter{0};
  std::random_device random;
  m_value = "torvik-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
            std::to_string(random());
}

ProcessMarker::~ProcessMarker() {
  killSurvivors();
}

std::vector<pid_t> ProcessMarker::survivors() const {
  const std::string needle = std::string(kVariable) + "=" + m_value;
  std::vector<pid_t> found;
  for (pid_t pid : allPids()) {
    if (pid == ::getpid()) {
      continue;
    }
    const char state = processState(pid);
    // State 0 means the stat file could not be read.
    if (state == 0 || state == 'Z' || state == 'X') {
      continue;
    }
    const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
    std::size_t begin = 0;
    while (begin < environment.size()) {
      auto end = environment.find('\0', begin);
      if (end == std::string::npos) {
        end = environment.size();
      }
      // Whole NAME=value entries are compared, so a value that merely begins with this marker does
      // not match.
      if (environment.compare(begin, end - begin, needle) == 0) {
        found.push_back(pid);
        break;
      }
      begin = end + 1;
    }
  }
  return found;
}

void ProcessMarker::killSurvivors() const {
  for (pid_t pid : survivors()) {
    ::kill(pid, SIGKILL);
  }
}

std::vector<pid_t> unreapedChildren() {
  std::vector<pid_t> zombies;
  const pid_t self = ::getpid();
  for (pid_t pid : allPids()) {
    std::istringstream fields(statFields(pid));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == self && state == 'Z') {
      zombies.push_back(pid);
    }
  }
  return zombies;
}

char processState(pid_t pid) {
  const std::string fields = statFields(pid);
  return fields.empty() ? 0 : fields.front();
}

} // namespace torvik::test

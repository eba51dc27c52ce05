#pragma once

// Header only: used by the tests that run Claude Code's command line.

#include "discovery/ParsedFileCache.h"
#include "platform/MonotonicClock.h"
#include "probe/ClaudeConnectors.h"
#include "support/ProcessTestServices.h"
#include "support/TempHome.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace torvik::test {

/// `claude` played by a script in the bin folder of a temporary home, which is first on the PATH;
/// a real Claude Code elsewhere on this machine is never found. Extra variables are added to the
/// environment (they show what the command is not handed).
struct ClaudeCommandKit {
  explicit ClaudeCommandKit(TextMap extra = {}) : system(makeSystem(home, marker, std::move(extra))) {}

  /// Writes the script that plays `claude`.
  void script(const std::string& body) const {
    const auto path = home.write("bin/claude", "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  /// Claude Code's user file in the temporary home.
  std::string claudeJSONPath() const { return (home.path() / ".claude.json").string(); }

  // The environment is complete before the resolver below copies anything of it.
  static FakeSystemEnvironment makeSystem(const TempHome& home, const ProcessMarker& marker, TextMap extra) {
    FakeSystemEnvironment made;
    made.m_variables = {{"PATH", (home.path() / "bin").string() + ":/usr/bin:/bin"},
                        {"HOME", home.path().string()},
                        {ProcessMarker::kVariable, marker.value()}};
    made.m_variables.insert(extra.begin(), extra.end());
    made.m_home = home.path().string();
    return made;
  }

  TempHome home;
  ProcessMarker marker;
  FakeSystemEnvironment system;
  CloneLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell, [this](const std::string& path) {
                          return path.rfind(home.path().string(), 0) == 0
                                     ? ::access(path.c_str(), X_OK) == 0
                                     : path.find("/claude") == std::string::npos &&
                                           ::access(path.c_str(), X_OK) == 0;
                        }};
  ProcessServices processes{launcher, table, live, resolver};
  BootTimeClock clock;
  ParsedFileCache cache;
  ClaudeConnectors::Services services{processes, clock, cache};
};

} // namespace torvik::test

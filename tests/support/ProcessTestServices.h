#pragma once

// Header only: used by the tests that link the process layer.

#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"
#include "support/ProcessLeakCheck.h"

#include <filesystem>
#include <optional>
#include <string>

namespace torvik::test {

/// A process environment made up by the test.
class FakeSystemEnvironment final : public SystemEnvironment {
public:
  TextMap variables() const override { return m_variables; }
  std::string home() const override { return m_home; }
  std::optional<std::string> accountShell() const override { return m_shell; }

  TextMap m_variables;
  std::string m_home;
  std::optional<std::string> m_shell;
};

/// The process services wired as the application wires them (real processes, /proc,
/// posix_spawn), over an environment whose HOME is a temporary folder and which carries a leak
/// marker.
class ProcessTestServices {
public:
  explicit ProcessTestServices(const std::filesystem::path& home)
      : system(makeSystem(home, marker.value())), shell(system, launcher, table, &live),
        resolver(system, shell), processes{launcher, table, live, resolver} {}

  static FakeSystemEnvironment makeSystem(const std::filesystem::path& home, const std::string& markerValue) {
    FakeSystemEnvironment system;
    system.m_variables = ProcessSystemEnvironment().variables();
    system.m_variables["HOME"] = home.string();
    system.m_variables[ProcessMarker::kVariable] = markerValue;
    system.m_home = home.string();
    return system;
  }

  ProcessMarker marker;
  FakeSystemEnvironment system;
  CloneLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ShellEnvironment shell;
  PathResolver resolver;
  ProcessServices processes;
};

} // namespace torvik::test

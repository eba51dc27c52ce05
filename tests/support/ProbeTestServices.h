#pragma once

// Header only: used by the tests that link the probe layer.

#include "platform/MonotonicClock.h"
#include "probe/LiveRunners.h"
#include "probe/PathResolver.h"
#include "probe/ProcProcessTable.h"
#include "probe/ProcessLauncher.h"
#include "probe/ProcessRunner.h"
#include "probe/ShellEnvironment.h"
#include "probe/StdioProbe.h"
#include "probe/SystemEnvironment.h"
#include "support/ProcessLeakCheck.h"

#include <cstdlib>
#include <filesystem>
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

/// The probe services wired as the application wires them (real processes, /proc, posix_spawn),
/// over an environment whose HOME is a temporary folder and which carries a leak marker.
class ProbeTestServices {
public:
  explicit ProbeTestServices(const std::filesystem::path& home)
      : system(makeSystem(home, marker.value())), shell(system, launcher, table),
        resolver(system, shell), processes{launcher, table, live, resolver}, probe{processes, clock} {}

  static FakeSystemEnvironment makeSystem(const std::filesystem::path& home, const std::string& markerValue) {
    FakeSystemEnvironment system;
    system.m_variables = ProcessSystemEnvironment().variables();
    system.m_variables["HOME"] = home.string();
    system.m_variables[ProcessMarker::kVariable] = markerValue;
    system.m_home = home.string();
    return system;
  }

  /// A server entry that runs a fixture server.
  static ServerConfig server(const std::string& command, std::vector<std::string> args = {}) {
    ServerConfig config;
    config.id = "reg:test:" + command;
    config.name = std::filesystem::path(command).stem().string();
    config.command = command;
    config.args = std::move(args);
    return config;
  }

  ProcessMarker marker;
  FakeSystemEnvironment system;
  PosixSpawnLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ShellEnvironment shell;
  PathResolver resolver;
  BootTimeClock clock;
  ProcessServices processes;
  StdioProbe::Services probe;
};

} // namespace torvik::test

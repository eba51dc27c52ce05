#pragma once

#include "support/ProcessTestServices.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace torvik::test {

// Runners over the real system, in a temporary home, with a leak marker in every child.
template <class Services = ProcessTestServices> struct BasicRunnerKit {
  BasicRunnerKit() : services(home.path()) {}

  /// Writes an executable shell script below the home folder; returns its path.
  std::string script(const std::string& name, const std::string& body) {
    const auto path = home.write("bin/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  LaunchSpec spec(const std::string& command, std::vector<std::string> args = {}) const {
    LaunchSpec spec;
    spec.command = command;
    spec.args = std::move(args);
    spec.baseEnvironment = services.system.variables();
    return spec;
  }

  ProbeOutcome<std::unique_ptr<ProcessRunner>> start(const LaunchSpec& launch) {
    return ProcessRunner::start(launch, services.processes);
  }

  /// Starts the command; fails the test when it cannot.
  std::unique_ptr<ProcessRunner> run(const std::string& command, std::vector<std::string> args = {}) {
    auto started = start(spec(command, std::move(args)));
    EXPECT_TRUE(started) << (started ? "" : started.error().description({}));
    return started ? std::move(started).value() : nullptr;
  }

  TempHome home;
  Services services;
};

using RunnerKit = BasicRunnerKit<>;

inline std::string fixtureServer(const std::string& name) {
  return fixturePath("servers/" + name).string();
}

/// Waits until the child has said "ready" on standard error: its fixture script prints it once
/// its traps are set and its helpers forked.
inline bool saidReady(const ProcessRunner& runner) {
  return waitUntil([&] { return runner.stderrString().find("ready\n") != std::string::npos; });
}

} // namespace torvik::test

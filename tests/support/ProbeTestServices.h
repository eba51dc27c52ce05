#pragma once

// Header only: used by the tests that link the probe layer.

#include "platform/MonotonicClock.h"
#include "probe/StdioProbe.h"
#include "support/ProcessTestServices.h"

#include <filesystem>
#include <string>
#include <vector>

namespace torvik::test {

/// The process services with a real clock and the stdio probe's services over them.
class ProbeTestServices : public ProcessTestServices {
public:
  explicit ProbeTestServices(const std::filesystem::path& home)
      : ProcessTestServices(home), probe{processes, clock} {}

  /// A server entry that runs a fixture server.
  static ServerConfig server(const std::string& command, std::vector<std::string> args = {}) {
    ServerConfig config;
    config.id = "reg:test:" + command;
    config.name = std::filesystem::path(command).stem().string();
    config.command = command;
    config.args = std::move(args);
    return config;
  }

  BootTimeClock clock;
  StdioProbe::Services probe;
};

} // namespace torvik::test

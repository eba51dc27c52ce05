#pragma once

#include "model/ServerSnapshot.h"
#include "probe/PathResolver.h"
#include "probe/ProcProcessTable.h"
#include "probe/ShellEnvironment.h"
#include "support/ProbeTestServices.h"

#include <string>
#include <vector>

namespace torvik::test {

/// A resolver over the made-up home "/home/ana" whose login environment is never captured.
struct ResolverKit {
  static FakeSystemEnvironment anasSystem() {
    FakeSystemEnvironment system;
    system.m_home = "/home/ana";
    return system;
  }

  FakeSystemEnvironment system = anasSystem();
  PosixSpawnLauncher launcher;
  ProcProcessTable table;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell, [](const std::string&) { return false; }};
};

/// A stdio declaration of `name` by the agent `label`.
inline ServerConfig stdio(const std::string& label,
                          const std::string& name,
                          const std::string& command,
                          std::vector<std::string> args = {}) {
  ServerConfig config;
  config.id = "reg:" + label + ":global:" + name;
  config.name = name;
  config.source = {label, "/home/ana/." + label + ".json"};
  config.command = command;
  config.args = std::move(args);
  return config;
}

/// A remote declaration of `name` by the agent `label`.
inline ServerConfig remote(const std::string& label, const std::string& name, const std::string& url) {
  ServerConfig config;
  config.id = "reg:" + label + ":global:" + name;
  config.name = name;
  config.source = {label, "/home/ana/." + label + ".json"};
  config.transport = TransportKind::http;
  config.url = url;
  return config;
}

inline ServerSnapshot snapshot(ServerConfig config,
                               HealthState state = HealthState::healthy,
                               std::optional<std::string> reason = std::nullopt) {
  ServerSnapshot s;
  s.config = std::move(config);
  s.state = state;
  s.failureReason = std::move(reason);
  return s;
}

} // namespace torvik::test

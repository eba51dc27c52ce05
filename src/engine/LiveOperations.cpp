/*
 * Builds the table of operations the monitor engine calls, binding each to the real discovery,
 * probes, process runner and desktop lookup. The lambdas carry copies of the service bundle or
 * references into it, so they go on working after liveOperations() returns. Discovery operations
 * share one parse cache, and the host-app operations share one desktop object through reference
 * counting. Nothing is discovered or probed while the table is built; that happens when the engine
 * calls an operation.
 */
#include "engine/LiveOperations.h"

#include "discovery/AgentRegistry.h"
#include "discovery/ConfigDiscovery.h"
#include "discovery/ParsedFileCache.h"
#include "engine/DesktopApps.h"
#include "engine/HostApps.h"
#include "engine/ProbeServer.h"
#include "engine/RunningPrograms.h"
#include "engine/SessionDrops.h"
#include "model/CardText.h"
#include "platform/ProcessHeap.h"
#include "probe/HTTPProbe.h"
#include "probe/StdioProbe.h"
#include "probe/YulSource.h"
#include "process/PathResolver.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"

#include <filesystem>
#include <future>
#include <thread>

namespace torvik {

namespace {

// The installed desktop apps, the running programs and the rules over them, kept alive by the
// operations that use them.
struct DesktopHost {
  // The order of these members matters: hostApps keeps references to apps and programs, so they
  // must be built before it and destroyed after it. For the same reason a copy of this struct
  // would still refer to the original's members.
  DesktopApps apps;
  ProcRunningPrograms programs;
  HostApps hostApps;

  explicit DesktopHost(const LiveServices& s)
      : apps(DesktopApps::applicationFolders(s.processes.resolver.fallbackEnvironment(),
                                             s.paths.home().string()),
             s.paths.home().string(),
             [&resolver = s.processes.resolver](const std::string& word) -> std::optional<std::string> {
               // A result that is not absolute means the word was not resolved to a program file,
               // so it is reported as not found.
               const std::string found = resolver.resolveCommand(word, {});
               return found.starts_with('/') ? std::optional(found) : std::nullopt;
             }),
        hostApps(HostApps::Services{s.processes.resolver, apps, programs, {}}) {}
};

} // namespace

// Runs both sources side by side, so the wait is about that of the slower one and not the sum. The
// file entries come first in the result whichever finishes first. An exception from yul is carried
// by the future and thrown at get(); if read() throws, the jthread still joins before the function
// is left.
ConfigList discoverOffMainThread(const std::function<ConfigList()>& yul,
                                 const std::function<ConfigList()>& read) {
  std::packaged_task<ConfigList()> asking(yul);
  std::future<ConfigList> answer = asking.get_future();
  std::jthread yulThread(std::move(asking));
  ConfigList configs = read();
  ConfigList fromYul = answer.get();
  configs.insert(configs.end(), fromYul.begin(), fromYul.end());
  return configs;
}

std::string filterHelperMissingReason(const std::string& helperPath, const Paths& paths) {
  return "torvik's filter is missing: the entry starts " +
         CardText::shortPath(helperPath, paths.home().string()) +
         ", which is not there. Remove the filter on this card, then set it up again.";
}

MonitorOperations liveOperations(const LiveServices& services) {
  const LiveServices s = services;
  // Several operations below capture this by reference, so the resolver has to outlive the
  // returned operations.
  const PathResolver& resolver = s.processes.resolver;
  const YulSource::Services yul{s.http, resolver, s.yulAccess, s.clock};
  const auto askYul = [yul, endpoint = s.yulEndpoint] { return YulSource::discover(endpoint, yul); };
  // The operations, and so the engine that holds them, own the discovery's parse cache.
  const auto cache = std::make_shared<ParsedFileCache>();

  MonitorOperations ops;
  ops.discover = [s, askYul, cache](std::stop_token) {
    return discoverOffMainThread(askYul, [&] { return ConfigDiscovery::discover(s.paths, *cache); });
  };
  ops.discoverKnownFiles = [s, askYul, cache](const std::vector<std::string>& files, std::stop_token) {
    return discoverOffMainThread(askYul, [&] { return ConfigDiscovery::discover(s.paths, files, *cache); });
  };
  // Reads the files alone: unlike the two operations above it starts no thread and does not ask
  // yul, so its result has no entries from there.
  ops.readWatchedFiles = [s, cache](const std::vector<std::string>& files, std::stop_token) {
    return ConfigDiscovery::discover(s.paths, files, *cache);
  };
  ops.prepareEnvironment = [s](std::stop_token) { s.shell.loadOnce(s.environmentTimeout); };
  ops.findInstalledEmptyAgents = [s](std::stop_token) {
    std::vector<std::string> installed;
    for (const auto& [agent, markers] : AgentRegistry::installMarkers(s.paths)) { // ascending by name
      // One existing marker is enough, and the break keeps an agent from being listed twice. A
      // marker that cannot be examined counts as absent, thanks to the error code.
      for (const auto& marker : markers) {
        std::error_code error;
        if (std::filesystem::exists(marker, error)) {
          installed.push_back(agent);
          break;
        }
      }
    }
    // yul keeps no file to find: it is there, without servers, while it asks for access first.
    // Discovery, which asked it, has ended by the time this runs, so the flag is this pass's.
    if (s.yulAccess.needsAccess()) {
      installed.emplace_back(YulSource::kLabel);
    }
    return installed;
  };

  // The initializers are matched by position, so their order must follow the members of
  // ProbeServer::Services.
  ProbeServer::Services probing{
      [&resolver] { return resolver.fallbackEnvironment(); },
      s.paths,
      [s](const ServerConfig& config, bool fetchTools, std::stop_token stop) {
        return StdioProbe::probe(config, fetchTools, s.stdioTimeout,
                                 StdioProbe::Services{s.processes, s.clock, s.teardown}, std::move(stop));
      },
      [s](const ServerConfig& config, bool fetchTools, std::stop_token stop) {
        return HTTPProbe::probe(config, fetchTools, HTTPProbe::Services{s.http, s.clock, s.processes},
                                std::move(stop));
      },
      [&resolver](const std::string& path) { return resolver.isExecutableFile(path); },
      [paths = s.paths](const std::string& path) { return filterHelperMissingReason(path, paths); },
  };
  // Takes a copy of the probing services, as the local object is gone once this function returns.
  ops.probe = [probing](const ServerConfig& config, bool fetchTools, std::stop_token stop) {
    return ProbeServer::probe(config, fetchTools, probing, std::move(stop));
  };
  ops.environment = [&resolver] { return resolver.fallbackEnvironment(); };
  ops.readSessionDrops = [home = s.paths.home()](std::stop_token) { return SessionDrops::read(home); };
  ops.releaseMemory = [] { ProcessHeap::releaseFreeMemory(); };
  const auto host = std::make_shared<const DesktopHost>(s);
  // The pointer addresses hostApps but shares ownership of the whole DesktopHost. Holding it
  // therefore keeps apps and programs alive too, which hostApps refers to.
  ops.hostApps = HostAppOperations::of(std::shared_ptr<const HostApps>(host, &host->hostApps));
  return ops;
}

} // namespace torvik

#include "switches/FilterPlanner.h"

#include "discovery/ParkedStore.h"
#include "discovery/ServerSwitch.h"
#include "model/AgentBadge.h"
#include "model/FilterCommandLine.h"
#include "model/HideFileText.h"
#include "model/SecretMaskConfig.h"
#include "platform/Paths.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/SwitchUndo.h"
#include "switches/ToolFilter.h"

namespace torvik::FilterPlanner {

namespace {

/// What every planned config shares.
struct Context {
  const std::string& server;
  bool setUp;
  const std::string& helper;
  const std::filesystem::path& directory;
  const std::filesystem::path& parkedDirectory;
  const SwitchPlanner::RunningCheck& running;
  const SwitchPlanner::FileReader& read;
};

std::string cannotRead(const std::string& label, const std::string& path) {
  if (SwitchPlanner::isMissing(path)) {
    return label + ": its file is missing, so it is left alone.";
  }
  return label + ": torvik can't read its file, so it is left alone.";
}

SwitchChange fileChange(const Context& context,
                        const ServerConfig& config,
                        const std::string& label,
                        const std::string& before,
                        std::string after,
                        std::optional<std::string> emptiesHideFile) {
  const std::string& server = context.server;
  SwitchChange change;
  change.agents = {label};
  change.path = config.source.path;
  change.before = before;
  change.after = std::move(after);
  change.what = context.setUp
                    ? server + "'s entry starts torvik's filter first. Its own command, arguments and "
                               "keys stay inside, word for word."
                    : server + "'s entry starts " + server + " itself again, as it did before the filter.";
  const bool running = context.running && context.running(config.source.label);
  change.when = SwitchPlanner::when(config.source.label, context.setUp ? "Filtered" : "Unfiltered", running);
  change.diff = SwitchPlanner::plainDiff(change.before, change.after, SecretMask::knownSecrets(config));
  change.emptiesHideFile = std::move(emptiesHideFile);
  return change;
}

/// Wraps the entry; a change, a problem, or nothing when the text stays as it is.
void setUpEntry(const Context& context,
                const ServerConfig& config,
                const std::string& key,
                const std::string& label,
                SwitchPlan& plan) {
  const std::optional<std::string> text = context.read(config.source.path);
  if (!text) {
    plan.problems.push_back(cannotRead(label, config.source.path));
    return;
  }
  const std::string hideFile = ToolFilter::hideFile(config.source.label, config.name, context.directory);
  const auto found = ToolFilter::launch(*text, key, config.name);
  // An entry that starts torvik-mcp as a filter already is never wrapped a second time.
  const bool wrapped = found && std::filesystem::path(found->command).filename() == Paths::kHelperName &&
                       FilterCommandLine::invocation(found->arguments).has_value();
  ToolFilter::Edit edited = Unexpected(ToolFilter::FilterError::cannotEdit);
  if (found && !wrapped) {
    edited =
        ToolFilter::setting(*text, key, config.name, context.helper,
                            FilterCommandLine::wrappedArguments(hideFile, found->command, found->arguments));
  }
  if (!edited) {
    plan.problems.push_back(SwitchPlanner::cannotChangeProblem(label, edited.error().refusal));
    return;
  }
  if (const auto refusal = SwitchUndo::filterStep(*text, *edited, key, config.name, true)) {
    plan.problems.push_back(SwitchPlanner::cannotChangeProblem(label, refusal));
    return;
  }
  if (*edited != *text) {
    plan.changes.push_back(fileChange(context, config, label, *text, std::move(*edited), std::nullopt));
  }
}

/// The filter comes off an entry that waits, turned off, in the parked store.
void removeFromParked(const Context& context,
                      const ServerConfig& config,
                      const std::string& label,
                      const std::optional<std::string>& emptiesHideFile,
                      SwitchPlan& plan) {
  const std::string storePath =
      (context.parkedDirectory / ParkedStore::fileName(config.source.label)).string();
  const std::optional<std::string> storeText = context.read(storePath);
  const std::map<std::string, std::string> entries =
      ParkedStore::entries(config.source.label, config.source.path, context.parkedDirectory);
  const auto raw = entries.find(config.name);
  std::optional<std::string> newStore;
  if (storeText && raw != entries.end()) {
    if (const std::optional<std::string> unwrapped = ToolFilter::unwrappedEntry(raw->second)) {
      newStore = ParkedStore::text(config.name, *unwrapped, *storeText);
    }
  }
  const std::string& server = context.server;
  if (!newStore || *newStore == *storeText) {
    plan.problems.push_back(label + ": torvik can't change the entry it keeps while " + server +
                            " is off. Turn it on, then remove the filter.");
    return;
  }
  SwitchChange change;
  change.agents = {label};
  change.path = storePath;
  change.before = storeText;
  change.after = std::move(*newStore);
  change.what = server +
                " is turned off and waits in torvik's folder: the filter comes off there. Turned on, it "
                "starts " +
                server + " itself again.";
  change.when = "Unfiltered when you turn it on";
  change.diff = {"- torvik's filter in front of " + server, "+ " + server + ", as it was before the filter"};
  change.ownFile = true;
  change.emptiesHideFile = emptiesHideFile;
  plan.changes.push_back(std::move(change));
}

void removeEntry(const Context& context,
                 const ServerConfig& config,
                 const std::string& key,
                 const std::string& label,
                 SwitchPlan& plan) {
  std::optional<std::string> emptiesHideFile;
  const std::optional<std::string> hideText = context.read(*config.filterFile);
  if (const auto hidden = HideFileText::parsedHidden(hideText); hidden && !hidden->empty()) {
    emptiesHideFile = *config.filterFile;
  }
  const std::optional<SwitchMechanism> mechanism =
      ServerSwitch::mechanism(config.source.label, config.id, false);
  if (config.turnedOff && mechanism && mechanism->kind() == SwitchMechanism::Kind::parkOutside) {
    removeFromParked(context, config, label, emptiesHideFile, plan);
    return;
  }
  const std::optional<std::string> text = context.read(config.source.path);
  if (!text) {
    plan.problems.push_back(cannotRead(label, config.source.path));
    return;
  }
  ToolFilter::Edit edited = ToolFilter::unwrapped(*text, key, config.name);
  if (!edited) {
    plan.problems.push_back(SwitchPlanner::cannotChangeProblem(label, edited.error().refusal));
    return;
  }
  if (const auto refusal = SwitchUndo::filterStep(*text, *edited, key, config.name, false)) {
    plan.problems.push_back(SwitchPlanner::cannotChangeProblem(label, refusal));
    return;
  }
  if (*edited != *text) {
    plan.changes.push_back(fileChange(context, config, label, *text, std::move(*edited), emptiesHideFile));
  }
}

} // namespace

SwitchPlan plan(const std::string& server,
                const std::vector<ServerConfig>& configs,
                bool setUp,
                const std::string& helper,
                const std::filesystem::path& directory,
                const std::filesystem::path& parkedDirectory,
                const HelperCheck& helperIsUsable,
                const SwitchPlanner::RunningCheck& running,
                const SwitchPlanner::FileReader& read) {
  SwitchPlan plan;
  plan.server = server;
  plan.turnOn = false;
  plan.filter = setUp;
  if (setUp && !(helperIsUsable && helperIsUsable(helper))) {
    plan.problems.push_back(kTemporaryCopyProblem);
    return plan;
  }
  const Context context{server, setUp, helper, directory, parkedDirectory, running, read};
  for (const ServerConfig& config : configs) {
    const std::optional<std::string> key =
        ToolFilter::serversKey(config.source.label, config.id, config.builtin);
    if (!key) {
      continue;
    }
    const std::string label = AgentBadge::displayLabel(config.source.label);
    if (setUp) {
      if (ToolFilter::canSetUp(config)) {
        setUpEntry(context, config, *key, label, plan);
      }
    } else if (config.filterFile) {
      removeEntry(context, config, *key, label, plan);
    }
  }
  return plan;
}

} // namespace torvik::FilterPlanner

#include "switches/FilterPlanner.h"

#include "discovery/ParkedStore.h"
#include "discovery/ServerSwitch.h"
#include "model/AgentBadge.h"
#include "model/FilterCommandLine.h"
#include "model/HideFileText.h"
#include "model/SecretMaskConfig.h"
#include "platform/Paths.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/SharedFile.h"
#include "switches/SwitchUndo.h"
#include "switches/ToolFilter.h"
#include "switches/ToolSwitch.h"

#include <set>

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
  const std::vector<std::string>& known; ///< the secrets of every planned entry
  const SecretMask::KnownSet* computer;  ///< the computer's, which mask the previews too
  const std::vector<std::string>& names; ///< the server's tools and their rules, shown as they are
};

/// The change already planned for the file, reached by its path or by another agent's path that
/// leads to it through links: a second entry of one file is edited in the text the first edit
/// gave, in one change.
SwitchChange* plannedFor(SwitchPlan& plan, const std::string& path) {
  const std::string key = SharedFile::key(path);
  for (SwitchChange& change : plan.changes) {
    if (!change.ownFile && SharedFile::key(change.path) == key) {
      return &change;
    }
  }
  return nullptr;
}

/// The text to edit for the config: the planned text of its file, or the file as it is.
std::optional<std::string>
textFor(const Context& context, const SwitchChange* earlier, const std::string& path) {
  return earlier ? std::optional<std::string>(earlier->after) : context.read(path);
}

/// Adds the edit of one entry to the plan: a change of its own, or the file's earlier change.
void addEdit(const Context& context, SwitchChange* earlier, SwitchChange change, SwitchPlan& plan) {
  if (!earlier) {
    plan.changes.push_back(std::move(change));
    return;
  }
  earlier->after = std::move(change.after);
  earlier->diff = SwitchPlanner::plainDiff(earlier->before, earlier->after, context.known, context.computer,
                                           context.names);
  if (!earlier->emptiesHideFile) {
    earlier->emptiesHideFile = std::move(change.emptiesHideFile);
  }
}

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
  change.diff =
      SwitchPlanner::plainDiff(change.before, change.after, context.known, context.computer, context.names);
  change.emptiesHideFile = std::move(emptiesHideFile);
  return change;
}

/// Wraps the entry; a change, a problem, or nothing when the text stays as it is.
void setUpEntry(const Context& context,
                const ServerConfig& config,
                const std::string& key,
                const std::string& label,
                SwitchPlan& plan) {
  SwitchChange* earlier = plannedFor(plan, config.source.path);
  const std::optional<std::string> text = textFor(context, earlier, config.source.path);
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
    addEdit(context, earlier, fileChange(context, config, label, *text, std::move(*edited), std::nullopt),
            plan);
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
  SwitchChange* earlier = plannedFor(plan, config.source.path);
  const std::optional<std::string> text = textFor(context, earlier, config.source.path);
  if (!text) {
    plan.problems.push_back(cannotRead(label, config.source.path));
    return;
  }
  if (earlier && emptiesHideFile && earlier->emptiesHideFile &&
      *earlier->emptiesHideFile != *emptiesHideFile) {
    // One change empties one hide file once it is written.
    plan.problems.push_back(SwitchPlanner::cannotChangeProblem(label));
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
    addEdit(context, earlier, fileChange(context, config, label, *text, std::move(*edited), emptiesHideFile),
            plan);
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
                const SwitchPlanner::FileReader& read,
                const SecretMask::KnownSet* computer,
                const std::vector<std::string>& tools) {
  SwitchPlan plan;
  plan.server = server;
  plan.turnOn = false;
  plan.filter = setUp;
  if (setUp && !(helperIsUsable && helperIsUsable(helper))) {
    plan.problems.push_back(kTemporaryCopyProblem);
    return plan;
  }
  // The preview shows lines of the entries' files: their secrets are masked there as everywhere.
  const std::vector<std::string> known = SecretMask::knownSecrets(configs);
  const std::vector<std::string> names = ToolSwitch::namesAndRules(configs, tools);
  const Context context{server,  setUp, helper, directory, parkedDirectory,
                        running, read,  known,  computer,  names};
  std::set<std::pair<std::string, std::string>> planned; ///< file and entry name
  for (const ServerConfig& config : configs) {
    const std::optional<std::string> key =
        ToolFilter::serversKey(config.source.label, config.id, config.builtin);
    if (!key) {
      continue;
    }
    // One entry that two agents' paths reach through links is edited once; an entry turned off
    // waits in each agent's own store, so each of those is planned.
    if (!config.turnedOff && !planned.insert({SharedFile::key(config.source.path), config.name}).second) {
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

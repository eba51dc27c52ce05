/*
 * Works out which text changes hide or show single tools of a server across the agents that
 * declare it, and which tools are hidden there now. Both jobs start by resolving a config to the
 * file that holds its hidden tools. Planning then groups the configs by file, runs each file's
 * text through one edit per entry, and turns the result into a change with its diff and wording,
 * or into a problem line if an edit fails. No state outlives a call, and file texts come from the
 * reader passed in.
 */
#include "switches/ToolPlanner.h"

#include "discovery/ServerSwitch.h"
#include "model/AgentBadge.h"
#include "model/SecretMaskConfig.h"
#include "platform/Json.h"
#include "switches/SharedFile.h"
#include "switches/SwitchUndo.h"

#include <algorithm>

namespace torvik::ToolPlanner {

namespace {

/// Where one config keeps its hidden tools.
struct Target {
  ToolMechanism mechanism;
  std::string file;
  std::vector<std::string> tools;
};

/// One entry to edit in one file.
struct Step {
  ToolMechanism mechanism;
  std::string name;  ///< the server's name as the agent's file writes it
  std::string agent; ///< the agent's label
  std::vector<std::string> tools;
};

struct TargetFile {
  std::string path;
  std::string key; ///< `SharedFile::key` of the path
  // Holds at least one step and no two with the same name. They are applied in order, each to the
  // text the one before it left.
  std::vector<Step> steps;
};

std::optional<Target> target(const ServerConfig& config,
                             const std::vector<std::string>& allTools,
                             const OwnTools& ownTools,
                             const std::string& claudeSettingsPath) {
  // A filter file wins over the agent's own mechanism, so even a builtin config can have its tools
  // hidden this way.
  if (config.filterFile) {
    return Target{ToolMechanism::filter, *config.filterFile, allTools};
  }
  const std::optional<ToolMechanism> mechanism =
      ToolSwitch::mechanism(config.source.label, config.id, config.builtin);
  // Builtin configs, unknown agent labels and, except for "Code", ids that don't start with "reg:"
  // have no mechanism.
  if (!mechanism) {
    return std::nullopt;
  }
  std::vector<std::string> tools = allTools;
  if (*mechanism == ToolMechanism::goose) {
    // Goose lists the tools that stay available, so it starts from the entry's own list.
    if (const auto own = ownTools.find(config.id); own != ownTools.end() && !own->second.empty()) {
      // With `allTools` a, b, c and an own list of a, b, hiding b leaves a available; starting
      // from `allTools` would also let in c, which this entry never reported.
      tools = own->second;
    }
  }
  // Deny rules live in the one settings file, not in the file that declares the server, so all
  // such configs end up in the same group.
  return Target{*mechanism, *mechanism == ToolMechanism::claudeDeny ? claudeSettingsPath : config.source.path,
                std::move(tools)};
}

std::string
problemLine(ToolSwitch::ToolError error, const std::string& label, const std::optional<std::string>& text) {
  if (error == ToolSwitch::ToolError::olderOpenCode) {
    return label + ": its file uses the older layout, which has no setting for hiding single tools, "
                   "so it is left alone.";
  }
  if (error == ToolSwitch::ToolError::unreadSettings) {
    return SwitchPlanner::unreadSettingsProblem(label);
  }
  if (error == ToolSwitch::ToolError::unreadField) {
    // The field can be named only if the text parses as a JSON object and holds an ignored field;
    // otherwise the general line below is used.
    const std::optional<nlohmann::json> settings = text ? Json::parseObject(*text) : std::nullopt;
    if (const auto field = settings ? ServerSwitch::ignoredField(*settings) : std::nullopt) {
      return SwitchPlanner::unreadFieldProblem(label, *field);
    }
  }
  return SwitchPlanner::cannotChangeProblem(label, error.refusal);
}

/// The line on what happens where the agent lists the tools it may use.
std::string mayUse(std::string_view agent, bool hiding, std::string_view server) {
  const std::string list = " the list of tools " + std::string(agent) + " may use.";
  // An allow list names what stays available, so a tool added later is missing from it and starts
  // out hidden.
  return hiding ? "Leaves" + list + " A tool " + std::string(server) + " adds later stays hidden in " +
                      std::string(agent) + " until you show it."
                : "Back on" + list;
}

} // namespace

SwitchPlan plan(const std::string& server,
                const std::vector<ServerConfig>& configs,
                const std::vector<std::string>& hide,
                const std::vector<std::string>& show,
                const std::vector<std::string>& allTools,
                const OwnTools& ownTools,
                const std::string& claudeSettingsPath,
                const SwitchPlanner::FileReader& read,
                const SecretMask::KnownSet* computer) {
  // Decides only the wording and `turnOn`. If both lists hold names, the plan reads as hiding,
  // while the edits still apply both.
  const bool hiding = !hide.empty();
  std::vector<std::string> skipped;
  std::vector<TargetFile> files;
  for (const ServerConfig& config : configs) {
    std::optional<Target> found = target(config, allTools, ownTools, claudeSettingsPath);
    if (!found) {
      const std::string label = AgentBadge::displayLabel(config.source.label);
      if (std::find(skipped.begin(), skipped.end(), label) == skipped.end()) {
        skipped.push_back(label);
      }
      continue;
    }
    // Two agents' paths that lead to one file through links give one change of that file.
    const std::string key = SharedFile::key(found->file);
    // The search keeps files in the order the configs first reach them, and changes and problems
    // come out in that order.
    auto file = std::find_if(files.begin(), files.end(), [&](const TargetFile& f) { return f.key == key; });
    if (file == files.end()) {
      files.push_back({found->file, key, {}});
      // `push_back` may move the elements, so the iterator has to be taken afresh.
      file = std::prev(files.end());
    }
    const bool seen = std::any_of(file->steps.begin(), file->steps.end(),
                                  [&](const Step& step) { return step.name == config.name; });
    if (!seen) {
      file->steps.push_back({found->mechanism, config.name, config.source.label, std::move(found->tools)});
    }
  }

  const ToolSwitch::Names hideSet(hide.begin(), hide.end());
  const ToolSwitch::Names showSet(show.begin(), show.end());
  SwitchPlan plan;
  plan.server = server;
  plan.turnOn = !hiding;
  // Agents without a way to hide tools are reported only when hiding; showing a tool leaves this
  // list empty.
  plan.skipped = hiding ? std::move(skipped) : std::vector<std::string>{};
  plan.tools = ToolEdit{hide, show};
  // The preview shows lines of the entries' files: their secrets are masked there as everywhere,
  // and the tools the server lists are named as they are, in the agents' lists and rules alike.
  const std::vector<std::string> known = SecretMask::knownSecrets(configs);
  std::vector<std::string> listed = allTools;
  for (const auto& [id, tools] : ownTools) {
    listed.insert(listed.end(), tools.begin(), tools.end());
  }
  const std::vector<std::string> names = ToolSwitch::namesAndRules(configs, listed);
  for (const TargetFile& file : files) {
    // The first step speaks for the whole file: its agent and mechanism set the label and wording
    // even when another agent's path leads here too.
    const Step& first = file.steps.front();
    const std::string label = AgentBadge::displayLabel(first.agent);
    const std::optional<std::string> before = read(file.path);
    std::optional<std::string> text = before;
    std::optional<ToolSwitch::ToolError> failure;
    std::vector<std::string> notes; ///< what hiding again will not give back, for the preview
    for (const Step& step : file.steps) {
      // Edits chain through `text`: with two entries in one file, the second edit starts from the
      // first one's result, so both land in one change.
      ToolSwitch::Edit edited =
          ToolSwitch::edited(text, step.mechanism, step.name, hideSet, showSet, step.tools);
      if (!edited) {
        failure = edited.error();
        // One failed step gives up the whole file. The edits made before it are dropped with
        // `text`, and only a problem line is left.
        break;
      }
      // Every step is undone by its opposite: what it cannot give back is not written.
      if (std::optional<EditRefusal> refusal =
              SwitchUndo::toolStep(text, *edited, step.mechanism, step.name, hideSet, showSet, step.tools)) {
        failure = ToolSwitch::ToolError(ToolSwitch::ToolError::cannotEdit, std::move(refusal));
        break;
      }
      if (std::optional<std::string> note =
              SwitchUndo::toolStepNote(text, step.mechanism, step.name, showSet, step.tools);
          note && std::find(notes.begin(), notes.end(), *note) == notes.end()) {
        notes.push_back(std::move(*note));
      }
      // Must come last in the loop, because the undo check and the note both need the text as it
      // was before this step.
      text = std::move(*edited);
    }
    if (failure) {
      if (!before && failure->refusal && failure->refusal->kind == EditRefusal::Kind::unreadFile) {
        failure->refusal = SwitchPlanner::unreadRefusal(file.path); // say whether it is missing
      }
      plan.problems.push_back(problemLine(*failure, label, text));
      continue;
    }
    // Asking for what the file already says gives no change. A missing file never matches here.
    if (before && before == text) {
      continue;
    }
    const bool filtered = first.mechanism == ToolMechanism::filter;
    SwitchChange change;
    change.agents = {label};
    change.path = file.path;
    change.before = before;
    change.after = text.value_or("");
    // Where Codex's entry keeps an allow list, hiding and showing go through it.
    const bool allowList = first.mechanism == ToolMechanism::codex && before && [&] {
      // Looks at the text before the edit, and an allow list that is present but empty counts too.
      const auto lists = ToolSwitch::codexLists(*before, first.name);
      return lists && lists->enabled.has_value();
    }();
    change.what = allowList ? mayUse("Codex", hiding, server) : what(first.mechanism, hiding, server);
    for (const std::string& note : notes) {
      change.what += " " + note;
    }
    change.when = when(first.agent, hiding, filtered);
    change.diff = SwitchPlanner::plainDiff(before, change.after, known, computer, names);
    change.ownFile = filtered; // the hide file is torvik's own: no backup
    plan.changes.push_back(std::move(change));
  }
  return plan;
}

HiddenByConfig hiddenTools(const std::vector<ServerConfig>& configs,
                           const std::vector<std::string>& allTools,
                           const OwnTools& ownTools,
                           const std::string& claudeSettingsPath,
                           const SwitchPlanner::FileReader& read) {
  HiddenByConfig hidden;
  // Caches by the path as written, including a failed read, so several configs in one settings
  // file cost one call to the reader.
  std::map<std::string, std::optional<std::string>> texts;
  for (const ServerConfig& config : configs) {
    const std::optional<Target> found = target(config, allTools, ownTools, claudeSettingsPath);
    if (!found) {
      continue;
    }
    auto text = texts.find(found->file);
    if (text == texts.end()) {
      text = texts.emplace(found->file, read(found->file)).first;
    }
    if (std::optional<ToolSwitch::Names> names =
            ToolSwitch::hidden(text->second, found->mechanism, config.name, found->tools)) {
      // An empty set means the entry hides nothing, as with a missing deny or filter file; a
      // missing key means it could not be read.
      hidden[config.id] = std::move(*names);
    }
  }
  return hidden;
}

std::string what(ToolMechanism mechanism, bool hiding, std::string_view server) {
  switch (mechanism) {
  case ToolMechanism::claudeDeny:
    return hiding ? "Goes on Claude Code's deny list." : "Comes off Claude Code's deny list.";
  case ToolMechanism::codex:
  case ToolMechanism::grok:
  case ToolMechanism::hermes:
    return hiding ? "Goes on the server's hidden-tools list." : "Comes off the server's hidden-tools list.";
  case ToolMechanism::goose:
    return mayUse("Goose", hiding, server);
  case ToolMechanism::openCode:
    return hiding ? "Goes in OpenCode's permissions as a deny rule."
                  : "Its deny rule leaves OpenCode's permissions.";
  case ToolMechanism::filter:
    return hiding ? "Goes on the list torvik's filter leaves out."
                  : "Comes off the list torvik's filter leaves out.";
  }
  // Reached only by a value outside the enumerators, since every case above returns.
  return {};
}

std::string when(std::string_view agent, bool hiding, bool filtered) {
  const std::string word = hiding ? "Hidden" : "Back";
  // Comes before the agent checks, since behind the filter the change shows at the next tool
  // listing, whichever agent it is.
  if (filtered) {
    return word + " the next time " + AgentBadge::displayLabel(agent) + " lists its tools";
  }
  // These are the configs' raw labels, so callers must not pass a display label. "Goose" with
  // `hiding` false gives "Back in new sessions".
  if (agent == "Code" || agent == "Goose") {
    return word + " in new sessions";
  }
  if (agent == "Hermes") {
    return word + " after Hermes reloads its servers";
  }
  return word + " from its next run";
}

} // namespace torvik::ToolPlanner

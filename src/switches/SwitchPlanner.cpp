#include "switches/SwitchPlanner.h"

#include "discovery/ParkedStore.h"
#include "discovery/ServerSwitch.h"
#include "model/AgentBadge.h"
#include "model/SecretMaskConfig.h"
#include "switches/CheckRefusal.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ParkOutside.h"
#include "switches/ServerSwitchCheck.h"
#include "switches/ServerSwitchEdits.h"
#include "switches/SharedFile.h"
#include "switches/SwitchLeftover.h"
#include "switches/SwitchUndo.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolSwitch.h"
#include "switches/YAMLSwitch.h"

#include <algorithm>

namespace torvik::SwitchPlanner {

namespace {

using Kind = SwitchMechanism::Kind;
using ServerSwitch::Edit;
using ServerSwitch::SwitchError;

/// One entry to switch in one file.
struct Step {
  SwitchMechanism mechanism;
  std::string name;  ///< the entry's key in the file, exactly as declared
  std::string agent; ///< the config's registry label
};

/// The steps of one file.
struct TargetFile {
  std::string path;
  std::string key; ///< `SharedFile::key` of the path
  std::vector<Step> steps;
};

/// What one file's steps produce.
struct FileResult {
  std::string text;
  std::vector<ParkedEdit> parked;
  std::vector<std::string> notes; ///< what will not come back as it is, for the preview
  SwitchMechanism firstMechanism = SwitchMechanism::toml(); ///< the first step's effective one
  bool created = false; ///< the file is missing and the steps made a text for it
};

Unexpected<SwitchError> cannotEdit() {
  return Unexpected(SwitchError::cannotEdit());
}

/// The refusal of a step whose file is missing or could not be read.
Unexpected<SwitchError> unreadFile(const std::string& path) {
  return Unexpected(SwitchError::refused(unreadRefusal(path)));
}

void appendOnce(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) {
    list.push_back(value);
  }
}

/// Walks the configs that are in the other state and groups their steps by target file.
std::vector<TargetFile> gather(const std::vector<ServerConfig>& configs,
                               bool turnOn,
                               const std::string& claudeSettingsPath,
                               std::vector<std::string>& skipped) {
  std::vector<TargetFile> files;
  for (const ServerConfig& config : configs) {
    if (config.turnedOff != turnOn) {
      continue;
    }
    const std::optional<SwitchMechanism> mechanism =
        ServerSwitch::mechanism(config.source.label, config.id, config.builtin);
    if (!mechanism) {
      appendOnce(skipped, AgentBadge::displayLabel(config.source.label));
      continue;
    }
    const std::string& path = mechanism->kind() == Kind::claudeDeny ? claudeSettingsPath : config.source.path;
    // Two agents' paths that lead to one file through links give one change of that file.
    const std::string key = SharedFile::key(path);
    auto file = std::find_if(files.begin(), files.end(), [&](const TargetFile& f) { return f.key == key; });
    if (file == files.end()) {
      files.push_back({path, key, {}});
      file = std::prev(files.end());
    }
    const bool seen = std::any_of(file->steps.begin(), file->steps.end(),
                                  [&](const Step& step) { return step.name == config.name; });
    if (!seen) {
      file->steps.push_back({*mechanism, config.name, config.source.label});
    }
  }
  return files;
}

/// `park` when an outside-parked entry that the store lacks still sits under "_torvik_disabled"
/// in the file itself; otherwise the step's own mechanism.
SwitchMechanism effectiveMechanism(const Step& step,
                                   bool turnOn,
                                   const std::string& path,
                                   const std::optional<std::string>& text,
                                   const std::filesystem::path& parkedDirectory) {
  if (step.mechanism.kind() != Kind::parkOutside || !turnOn || !text) {
    return step.mechanism;
  }
  if (ParkedStore::entries(step.agent, path, parkedDirectory).contains(step.name)) {
    return step.mechanism;
  }
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(*text);
  const JSONSpan* parked = root ? root->value({std::string(ServerSwitch::kParkedKey), step.name}) : nullptr;
  if (parked == nullptr || !parked->isObject()) {
    return step.mechanism;
  }
  return SwitchMechanism::park(step.mechanism.key());
}

/// A line editor's text, or its refusal.
Edit lineEdit(Expected<std::string, EditRefusal> edited) {
  if (!edited) {
    return Unexpected(SwitchError::refused(std::move(edited).error()));
  }
  return std::move(*edited);
}

/// The stores of the agents whose entries a file's steps park or put back, each read once.
using PlannedStores = std::map<std::string, ParkOutside::PlannedStore>;

ParkOutside::PlannedStore& storeOf(PlannedStores& stores,
                                   const Step& step,
                                   const std::string& path,
                                   const std::filesystem::path& parkedDirectory) {
  auto store = stores.find(step.agent);
  if (store == stores.end()) {
    store = stores.emplace(step.agent, ParkOutside::PlannedStore(step.agent, path, parkedDirectory)).first;
  }
  return store->second;
}

/// Moves the entry out to the agent's parked store or back from it; the parked edit, the entry put
/// back and what the preview must say go with the file's result.
Edit parkOutside(const std::optional<std::string>& text,
                 const Step& step,
                 bool turnOn,
                 const std::string& path,
                 const std::filesystem::path& parkedDirectory,
                 PlannedStores& stores,
                 FileResult& result,
                 std::optional<std::string>& storedText) {
  if (!text) {
    return unreadFile(path);
  }
  ParkOutside::PlannedStore& store = storeOf(stores, step, path, parkedDirectory);
  const std::string& key = step.mechanism.key();
  Expected<ParkOutside::Planned, SwitchError> planned =
      turnOn ? ParkOutside::planOn(*text, step.agent, path, key, step.name, store)
             : ParkOutside::planOff(*text, step.agent, path, key, step.name, store);
  if (!planned) {
    return Unexpected(std::move(planned).error());
  }
  result.parked.push_back(std::move(planned->edit));
  if (planned->note) {
    appendOnce(result.notes, *planned->note);
  }
  storedText = std::move(planned->restored);
  return std::move(planned->text);
}

/// Applies one step by its effective mechanism, without the check.
Edit applyStep(const std::optional<std::string>& text,
               const Step& step,
               const SwitchMechanism& mechanism,
               bool turnOn,
               const std::string& path,
               const std::filesystem::path& parkedDirectory,
               PlannedStores& stores,
               FileResult& result,
               std::optional<std::string>& storedText) {
  switch (mechanism.kind()) {
  case Kind::parkOutside:
    return parkOutside(text, step, turnOn, path, parkedDirectory, stores, result, storedText);
  case Kind::claudeDeny:
    return ServerSwitch::claudeDeny(text.value_or("{}\n"), step.name, turnOn);
  case Kind::openCode:
    return text ? ServerSwitch::openCode(*text, step.name, turnOn) : unreadFile(path);
  case Kind::jsonDisabled:
    return text ? ServerSwitch::jsonDisabled(*text, step.name, turnOn) : unreadFile(path);
  case Kind::park:
    return text ? ServerSwitch::park(*text, step.name, turnOn, mechanism.key()) : unreadFile(path);
  case Kind::toml:
    return text ? lineEdit(TOMLSwitch::setEnabled(turnOn, step.name, *text)) : unreadFile(path);
  case Kind::yaml:
    return text ? lineEdit(YAMLSwitch::setEnabled(turnOn, step.name, mechanism.section(), *text))
                : unreadFile(path);
  }
  return cannotEdit();
}

CheckRefusal::Format entryFormat(const SwitchMechanism& mechanism) {
  switch (mechanism.kind()) {
  case Kind::toml:
    return CheckRefusal::Format::toml;
  case Kind::yaml:
    return CheckRefusal::Format::yaml;
  default:
    return CheckRefusal::Format::json;
  }
}

/// What the file keeps of this switch once it is turned the other way again (an "off") or once
/// it is on (an "on"), in words for the preview; nothing when it keeps nothing.
std::optional<std::string> leftoverNote(const TargetFile& file,
                                        const std::optional<std::string>& before,
                                        const FileResult& result,
                                        bool turnOn,
                                        const SwitchLeftover::Known& known) {
  if (turnOn) {
    return SwitchLeftover::afterOn(before.value_or(""), result.text, result.firstMechanism, known);
  }
  // The "on" of every step, last step first, on the text the "off" wrote: what the user gets
  // back when turning it on again.
  std::optional<std::string> back = result.text;
  for (auto step = file.steps.rbegin(); step != file.steps.rend() && back; ++step) {
    back = SwitchUndo::switched(*back, step->mechanism, step->name, true);
  }
  if (!back) {
    return std::nullopt;
  }
  return SwitchLeftover::afterOffThenOn(before, *back, result.firstMechanism, known);
}

/// Runs the file's steps one after another on the text; the first failure ends it.
Expected<FileResult, SwitchError> planFile(const TargetFile& file,
                                           const std::optional<std::string>& before,
                                           bool turnOn,
                                           const std::filesystem::path& parkedDirectory,
                                           const SwitchLeftover::Known& known) {
  FileResult result;
  PlannedStores stores;
  std::optional<std::string> current = before;
  for (std::size_t i = 0; i < file.steps.size(); ++i) {
    const Step& step = file.steps[i];
    const SwitchMechanism mechanism = effectiveMechanism(step, turnOn, file.path, current, parkedDirectory);
    if (i == 0) {
      result.firstMechanism = mechanism;
    }
    // Claude Code reads a missing or blank settings file as no settings: there is nothing to take
    // off its deny list, and turning off starts from an empty object (checked from there too).
    if (mechanism.kind() == Kind::claudeDeny && (!current || ServerSwitch::isBlank(*current))) {
      if (turnOn) {
        continue;
      }
      current = "{}\n";
    }
    // A parked entry whose file is gone (reset, or deleted by another tool) goes back into the
    // file written anew, with the agent's own key, rather than staying parked with no way back.
    const bool anew = mechanism.kind() == Kind::parkOutside && turnOn && !current && isMissing(file.path);
    if (anew) {
      const ParkOutside::PlannedStore& store = storeOf(stores, step, file.path, parkedDirectory);
      if (const auto entry = store.entries().find(step.name); entry != store.entries().end()) {
        current = ParkOutside::newFile(mechanism.key(), entry->second);
      }
    }
    const std::size_t notes = result.notes.size();
    std::optional<std::string> storedText;
    Edit edited =
        applyStep(current, step, mechanism, turnOn, file.path, parkedDirectory, stores, result, storedText);
    if (anew && edited) {
      // Nothing stood around it to come back: the file is new.
      result.notes.resize(notes);
      result.notes.push_back(ParkOutside::kNewFileNote);
    }
    if (!edited) {
      return Unexpected(std::move(edited).error());
    }
    if (!ServerSwitch::verify(current.value_or(""), *edited, mechanism, step.name, turnOn, storedText)) {
      if (mechanism.kind() == Kind::claudeDeny &&
          !ServerSwitch::claudeReadsSwitched(*edited, step.name, turnOn)) {
        return Unexpected(SwitchError::unreadList("deniedMcpServers"));
      }
      return Unexpected(
          SwitchError::failedCheck(CheckRefusal::of(current.value_or(""), *edited, entryFormat(mechanism))));
    }
    // Every step is undone by its opposite: what it cannot give back is not written.
    if (std::optional<EditRefusal> refusal =
            SwitchUndo::serverStep(current.value_or(""), *edited, mechanism, step.name, turnOn)) {
      return Unexpected(SwitchError::refused(std::move(*refusal)));
    }
    current = std::move(*edited);
  }
  result.created = !before && current.has_value();
  result.text = std::move(current).value_or("");
  if (std::optional<std::string> leftover = leftoverNote(file, before, result, turnOn, known)) {
    result.notes.push_back(std::move(*leftover));
  }
  return result;
}

/// The two lines of a move between a visible object and a store, in the direction of the move.
std::vector<std::string> moveDiff(const std::string& visible, const std::string& store, bool turnOn) {
  if (turnOn) {
    return {"- " + store, "+ " + visible};
  }
  return {"- " + visible, "+ " + store};
}

std::string entryLine(std::string_view key, const std::string& name) {
  return JSONSpanEditor::quoted(key) + ": { " + JSONSpanEditor::quoted(name) + ": {\u2026} }";
}

std::vector<std::string> changeDiff(const TargetFile& file,
                                    const FileResult& result,
                                    const std::optional<std::string>& before,
                                    bool turnOn,
                                    const std::vector<std::string>& known,
                                    const SecretMask::KnownSet* computer,
                                    const std::vector<std::string>& names) {
  const Step& first = file.steps.front();
  const SwitchMechanism& mechanism = result.firstMechanism;
  if (mechanism.kind() == Kind::parkOutside) {
    const std::string store =
        "torvik/parked/" + ParkedStore::fileName(first.agent) + ": " + JSONSpanEditor::quoted(first.name);
    return moveDiff(entryLine(mechanism.key(), first.name), store, turnOn);
  }
  if (mechanism.kind() == Kind::park) {
    return moveDiff(entryLine(mechanism.key(), first.name), entryLine(ServerSwitch::kParkedKey, first.name),
                    turnOn);
  }
  return plainDiff(before, result.text, known, computer, names);
}

/// The problem line of a file whose steps failed.
std::string
problemLine(const SwitchError& error, const std::string& label, const std::string& server, bool turnOn) {
  switch (error.kind) {
  case SwitchError::Kind::unreadSettings:
    return unreadSettingsProblem(label);
  case SwitchError::Kind::unreadField:
    return unreadFieldProblem(label, error.field);
  case SwitchError::Kind::unreadList:
    return unreadListProblem(label, error.field.name, server, turnOn);
  case SwitchError::Kind::refused:
    return label + ": " + error.reason;
  default:
    return cannotChangeProblem(label, error.refusal);
  }
}

} // namespace

SwitchPlan plan(const std::string& server,
                const std::vector<ServerConfig>& configs,
                bool turnOn,
                const std::string& claudeSettingsPath,
                const RunningCheck& running,
                const std::filesystem::path& parkedDirectory,
                const FileReader& read,
                const SecretMask::KnownSet* computer,
                const std::vector<std::string>& tools) {
  SwitchPlan plan;
  plan.server = server;
  plan.turnOn = turnOn;
  // The preview shows lines of the entries' files: their secrets are masked there as everywhere,
  // and the server's tools are named as they are.
  const std::vector<std::string> known = SecretMask::knownSecrets(configs);
  const std::vector<std::string> names = ToolSwitch::namesAndRules(configs, tools);
  const SwitchLeftover::Known leftoverKnown{known, computer};
  for (const TargetFile& file : gather(configs, turnOn, claudeSettingsPath, plan.skipped)) {
    const Step& first = file.steps.front();
    const std::string label = AgentBadge::displayLabel(first.agent);
    std::optional<std::string> before = read(file.path);
    Expected<FileResult, SwitchError> result = planFile(file, before, turnOn, parkedDirectory, leftoverKnown);
    if (!result) {
      plan.problems.push_back(problemLine(result.error(), label, server, turnOn));
      continue;
    }
    if (before ? *before == result->text : !result->created) {
      continue;
    }
    SwitchChange change;
    change.agents = {label};
    change.path = file.path;
    change.what = what(result->firstMechanism, turnOn);
    for (const std::string& note : result->notes) {
      change.what += " " + note;
    }
    change.backAsItWas = result->notes.empty();
    change.when = when(first.agent, turnOn ? "On" : "Off", running && running(first.agent));
    change.diff = changeDiff(file, *result, before, turnOn, known, computer, names);
    // The texts may be megabytes: moved into the change, not copied.
    change.before = std::move(before);
    change.after = std::move(result->text);
    change.parked = std::move(result->parked);
    plan.changes.push_back(std::move(change));
  }
  return plan;
}

} // namespace torvik::SwitchPlanner

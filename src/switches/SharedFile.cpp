#include "switches/SharedFile.h"

#include "discovery/ParkedStore.h"
#include "discovery/ServerSwitch.h"
#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "platform/FileStamp.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace torvik::SharedFile {

namespace {

namespace fs = std::filesystem;

/// Where the path's links lead; nothing when that is no file.
std::optional<std::string> realPath(const std::string& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) {
    return std::nullopt;
  }
  return real.string();
}

/// The same file as the change's under a second name, rather than through a link.
bool isHardLink(const std::optional<FileStamp>& file, const std::optional<FileStamp>& other) {
  return file && other && file->device == other->device && file->inode == other->inode;
}

/// The agent (by its registry label) parks its entries outside the file under `key`: discovery
/// then lists the entries of its store as its turned-off servers.
bool parksUnder(const std::string& agent, const std::string& key) {
  const std::optional<SwitchMechanism> mechanism = ServerSwitch::mechanism(agent, "reg:", false);
  return mechanism && mechanism->kind() == SwitchMechanism::Kind::parkOutside && mechanism->key() == key;
}

/// The key under which the agent of a parked edit keeps its entries; empty when it parks none.
std::string parkedKey(const ParkedEdit& edit) {
  const std::optional<SwitchMechanism> mechanism = ServerSwitch::mechanism(edit.agent, "reg:", false);
  return mechanism && mechanism->kind() == SwitchMechanism::Kind::parkOutside ? mechanism->key()
                                                                              : std::string();
}

/// The raw text of the entry kept for the agent's config file, if any.
std::optional<std::string> keptEntry(const std::string& agent,
                                     const std::string& configPath,
                                     const std::string& name,
                                     const fs::path& parkedDirectory) {
  const std::map<std::string, std::string> entries = ParkedStore::entries(agent, configPath, parkedDirectory);
  const auto found = entries.find(name);
  return found == entries.end() ? std::nullopt : std::optional(found->second);
}

/// Why a change is left alone.
struct Refusal {
  std::string reason;
};

/// The parked edits of `reader` that go with the change's own, or why the change is refused.
std::optional<Refusal> parkFor(const SwitchChange& change,
                               const ServerSource& reader,
                               const std::string& readerName,
                               const fs::path& parkedDirectory,
                               std::vector<ParkedEdit>& added) {
  for (const ParkedEdit& edit : change.parked) {
    const std::string key = parkedKey(edit);
    if (key.empty() || !parksUnder(reader.label, key)) {
      continue;
    }
    const std::optional<std::string> theirs =
        keptEntry(reader.label, reader.path, edit.name, parkedDirectory);
    // What goes back is the entry kept for the change's own agent: another one kept for this
    // agent would be lost with the store's entry.
    const std::optional<std::string> ours =
        edit.raw ? edit.raw : keptEntry(edit.agent, edit.configPath, edit.name, parkedDirectory);
    if (theirs && ours && *theirs != *ours) {
      return Refusal{"torvik already keeps another " + edit.name + " turned off for " + readerName +
                     ", which reads this same file, so it is left alone."};
    }
    if (!edit.raw && !theirs) {
      continue;
    }
    ParkedEdit copy = edit;
    copy.agent = reader.label;
    copy.configPath = reader.path;
    added.push_back(std::move(copy));
  }
  return std::nullopt;
}

/// Names the other readers of one change's file; a refusal when the change cannot be written.
std::optional<Refusal>
settle(SwitchChange& change, const std::vector<ServerSource>& readers, const fs::path& parkedDirectory) {
  const std::optional<std::string> real = realPath(change.path);
  const std::optional<FileStamp> stamp = FileStamp::of(change.path);
  std::vector<std::string> others;
  std::vector<ParkedEdit> parked;
  for (const ServerSource& reader : readers) {
    const std::string name = AgentBadge::displayLabel(reader.label);
    if (reader.path == change.path ||
        std::find(change.agents.begin(), change.agents.end(), name) != change.agents.end()) {
      continue;
    }
    const std::optional<std::string> theirs = realPath(reader.path);
    if (real && theirs == real) {
      if (std::optional<Refusal> refusal = parkFor(change, reader, name, parkedDirectory, parked)) {
        return refusal;
      }
      others.push_back(name);
    } else if (isHardLink(stamp, FileStamp::of(reader.path))) {
      return Refusal{"its file is also " + name +
                     "'s config, under a second name (a hard link). torvik replaces a file whole when it "
                     "writes it, which would part the two, so it is left alone."};
    }
  }
  if (others.empty()) {
    return std::nullopt;
  }
  change.agents.insert(change.agents.end(), others.begin(), others.end());
  change.parked.insert(change.parked.end(), parked.begin(), parked.end());
  change.what += " " + CardText::list(others) + (others.size() == 1 ? " reads" : " read") +
                 " this same file through a link: the change reaches " +
                 (others.size() == 1 ? "it" : "them") + " too.";
  return std::nullopt;
}

} // namespace

std::string key(const std::string& path) {
  return realPath(path).value_or(path);
}

void nameEveryReader(SwitchPlan& plan,
                     const std::vector<ServerSource>& readers,
                     const std::filesystem::path& parkedDirectory) {
  std::vector<SwitchChange> kept;
  for (SwitchChange& change : plan.changes) {
    if (change.ownFile) {
      kept.push_back(std::move(change));
      continue;
    }
    if (std::optional<Refusal> refusal = settle(change, readers, parkedDirectory)) {
      const std::string label = change.agents.empty() ? std::string("torvik") : change.agents.front();
      plan.problems.push_back(label + ": " + refusal->reason);
      continue;
    }
    kept.push_back(std::move(change));
  }
  plan.changes = std::move(kept);
}

} // namespace torvik::SharedFile

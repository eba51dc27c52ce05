/*
 * Carries out a confirmed plan one change at a time and words the result for the user. For each
 * change, entries leaving the agent's file go into the parked store first, then the file is
 * written, and entries returning to it leave the store last, so an entry is in at least one of the
 * two at each point. A failed change has its store additions undone and ends the run, while
 * changes written before it stay. The text functions take the outcome together with the same plan,
 * matching the two by path.
 */
#include "switches/SwitchWriter.h"

#include "model/CardText.h"
#include "model/HideFileText.h"
#include "switches/ParkedStoreWrite.h"
#include "switches/SwitchWriterFiles.h"

#include <algorithm>
#include <set>

namespace torvik::SwitchWriter {

namespace {

/// An entry this run added to the parked store, and what it replaced there.
struct Added {
  // Points into the `parked` list of the change being run, so an `Added` must not outlive that
  // change.
  const ParkedEdit* edit;
  std::optional<ParkedStore::Entry> replaced;
};

/// Puts the store back as it was before this change's additions, newest first.
void undo(const std::vector<Added>& added, const std::filesystem::path& parked) {
  // Order matters when one name was added twice: if A replaced X and then B replaced A, going
  // backwards puts A back and then X. Going forwards would end with A.
  for (auto it = added.rbegin(); it != added.rend(); ++it) {
    ParkedStore::undoAdd(it->edit->agent, it->edit->name, it->replaced, parked);
  }
}

/// Runs one change; the writer stops at the first error.
std::optional<WriteError> run(const SwitchChange& change,
                              const std::filesystem::path& backups,
                              const std::filesystem::path& parked,
                              Date now,
                              const StepHook& hook) {
  // A save of the store killed midway leaves its temporary file beside it; clear the old ones, as
  // beside an agent's file.
  std::set<std::string> stores;
  for (const ParkedEdit& edit : change.parked) {
    // Several entries of one agent share a store file, which is swept once.
    if (stores.insert(ParkedStore::fileName(edit.agent)).second) {
      if (const auto store = linkTarget(parked / ParkedStore::fileName(edit.agent))) {
        removeLeftovers(*store, now);
      }
    }
  }
  // The entries leaving the file are stored before the file is written, so that no crash can
  // lose one; an entry stored but still in the file is shown as the live one.
  std::vector<Added> added;
  for (const ParkedEdit& edit : change.parked) {
    // An edit without `raw` is an entry going back into the file; its stored copy is kept until
    // the file is written.
    if (!edit.raw) {
      continue;
    }
    auto stored = ParkedStore::add(edit, parked, hook);
    if (!stored) {
      // The addition that failed is not in `added`, so this takes back the earlier ones.
      undo(added, parked);
      const std::string store = ParkedStore::storePath(edit.agent, parked).string();
      switch (stored.error().kind) {
      case ParkedStore::AddError::Kind::unreadable:
        return WriteError::storeUnreadable(change.path, store);
      case ParkedStore::AddError::Kind::otherFile:
        return WriteError::storeOfOtherFile(change.path, store, stored.error().path);
      case ParkedStore::AddError::Kind::keptAside:
        return WriteError::storeKeepsAnother(change.path, store, edit.name);
      case ParkedStore::AddError::Kind::notSaved:
        break;
      }
      return WriteError::failed(change.path);
    }
    added.push_back({&edit, std::move(*stored)});
  }
  if (const auto written = write(change, backups, now, hook); !written) {
    undo(added, parked);
    return written.error();
  }
  // Reached once the file holds these entries. Taking them out sooner would leave them nowhere if
  // the write failed.
  for (const ParkedEdit& edit : change.parked) {
    if (!edit.raw) {
      ParkedStore::takeOut(edit.agent, edit.name, parked, hook);
    }
  }
  return std::nullopt;
}

} // namespace

// Each text starts with a space or a verb phrase because the caller puts the file's owner in
// front, as in "The agent's file" + " could not be written."
std::string errorReason(const WriteError& error) {
  switch (error.kind) {
  case WriteError::Kind::fileChanged:
    return " changed while this was open, so it was not written. Look again and confirm.";
  case WriteError::Kind::linkLoop:
    return " is a symbolic link that leads round in a loop, so it was not written. Nothing in it changed.";
  case WriteError::Kind::linkToMissingFolder:
    return " is a symbolic link into " + error.folder +
           ", a folder that does not exist, so it was not written. Nothing in it changed.";
  case WriteError::Kind::storeUnreadable:
    return " was not written: torvik's record of the servers it turned off there, " + error.store +
           ", cannot be read. Nothing in it changed.";
  case WriteError::Kind::storeOfOtherFile:
    return " was not written: torvik's record of the servers it turned off there, " + error.store +
           ", holds servers turned off in " + error.folder + ". Nothing in it changed.";
  // For this kind `folder` carries the entry's name that `run` passed, not a directory.
  case WriteError::Kind::storeKeepsAnother:
    return " was not written: torvik's record of the servers it turned off there, " + error.store +
           ", already keeps another " + error.folder +
           ", which this change would lose. Nothing in it changed.";
  case WriteError::Kind::failed:
    break;
  }
  return " could not be written. Nothing in it changed.";
}

std::string errorText(const WriteError& error, const SwitchPlan& plan) {
  std::string agent = "The agent";
  for (const SwitchChange& change : plan.changes) {
    if (change.path == error.path && !change.agents.empty()) {
      agent = change.agents.front();
      break;
    }
  }
  return agent + "'s file" + errorReason(error);
}

std::string outcomeText(const Outcome& outcome, const SwitchPlan& plan, std::string_view home) {
  if (!outcome.error) {
    return {};
  }
  std::string text = errorText(*outcome.error, plan);
  if (plan.changes.size() < 2) {
    return text;
  }
  std::vector<std::string> changed;
  std::vector<std::string> unchanged;
  for (const SwitchChange& change : plan.changes) {
    // The change that failed and those never reached both count as unchanged: if the second of
    // three fails, the first is listed as changed and the other two as not.
    const bool written =
        std::find(outcome.written.begin(), outcome.written.end(), change.path) != outcome.written.end();
    const std::string agent = change.agents.empty() ? std::string("torvik") : change.agents.front();
    (written ? changed : unchanged).push_back(agent + " (" + CardText::shortPath(change.path, home) + ")");
  }
  if (changed.empty()) {
    return text + " No other file changed either.";
  }
  text += " Already changed: " + CardText::list(changed) + ".";
  text += " Not changed: " + CardText::list(unchanged) + ".";
  return text;
}

Outcome apply(const SwitchPlan& plan,
              const std::filesystem::path& backups,
              const std::filesystem::path& parked,
              Date now,
              const StepHook& hook) {
  Outcome outcome;
  for (const SwitchChange& change : plan.changes) {
    // The first error ends the loop, since later changes must not go ahead after a failure.
    outcome.error = run(change, backups, parked, now, hook);
    if (outcome.error) {
      break;
    }
    // Recorded before the hide file is touched, so a failure there cannot drop the path from the
    // outcome.
    outcome.written.push_back(change.path);
    // Resetting the hide file is a courtesy: the change counts as written whatever happens here.
    if (change.emptiesHideFile) {
      if (const auto hideFile = linkTarget(*change.emptiesHideFile)) {
        removeLeftovers(*hideFile, now);
      }
      if (detail::replaceWith(HideFileText::fileText({}), *change.emptiesHideFile, 0600, hook)) {
        detail::reach(hook, Step::hideFileEmptied);
      }
    }
  }
  // Runs after a failed change too, as the loop is left with `break` and not with a return.
  prune(backups);
  detail::reach(hook, Step::pruned);
  return outcome;
}

} // namespace torvik::SwitchWriter

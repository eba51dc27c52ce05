/*
 * Keeps an agent's store of switched-off entries as one JSON file, which is always read, changed
 * in memory and written back whole. `add` runs before an entry is cut from the agent's file and
 * returns the entry it replaced; `undoAdd` needs that value to restore the store, and `takeOut`
 * removes an entry that is back. The calls share no state in memory, only the file in the given
 * directory. The hook hears of an added or removed entry after the save has succeeded, not before.
 */
#include "switches/ParkedStoreWrite.h"

#include "platform/Json.h"
#include "switches/SwitchWriterFiles.h"

namespace torvik::ParkedStore {

namespace {

using nlohmann::json;

/// Pretty-printed with sorted keys (nlohmann's objects keep their keys sorted); slashes are
/// never escaped.
std::string serialized(const json& document) {
  return Json::dump(document, 2);
}

// Builds the JSON form of the store. An optional value that is not set gets no key at all, so that
// an absent neighbour stays distinct from one with an empty name.
json document(const Contents& contents) {
  json servers = json::object();
  for (const auto& [name, entry] : contents.servers) {
    json member = {{"raw", entry.raw}};
    if (entry.place.after) {
      member["after"] = *entry.place.after;
    }
    if (entry.place.before) {
      member["before"] = *entry.place.before;
    }
    if (entry.lines) {
      member["lead"] = entry.lines->lead;
      member["trail"] = entry.lines->trail;
      if (const std::optional<Gap>& gap = entry.lines->gap) {
        json stored{{"text", gap->text}};
        if (gap->after) {
          stored["after"] = *gap->after;
        }
        if (gap->before) {
          stored["before"] = *gap->before;
        }
        member["gap"] = std::move(stored);
      }
      if (entry.lines->toComma) {
        member["toComma"] = *entry.lines->toComma;
      }
      // An empty value is left out, so the file does not tell it from a missing one.
      if (!entry.lines->previousToComma.empty()) {
        member["previousToComma"] = entry.lines->previousToComma;
      }
      if (entry.lines->lineBreak) {
        member["lineBreak"] = *entry.lines->lineBreak;
      }
      if (entry.lines->level) {
        member["level"] = *entry.lines->level;
      }
    }
    servers[name] = std::move(member);
  }
  json stored{{"file", contents.file}, {"servers", std::move(servers)}};
  if (contents.fileInHome) {
    stored["fileInHome"] = *contents.fileInHome;
  }
  return stored;
}

/// The store's contents, or nothing when it cannot be read.
std::optional<Contents> readable(std::string_view agent, const std::filesystem::path& directory) {
  ReadResult result = read(agent, directory);
  if (!result) {
    return std::nullopt;
  }
  return std::move(*result);
}

} // namespace

bool save(const Contents& contents,
          std::string_view agent,
          const std::filesystem::path& directory,
          const SwitchWriter::StepHook& hook) {
  // The folder has to exist before the file can be written into it; when that fails, `&&` stops
  // here and no file is touched.
  return SwitchWriter::detail::ensurePrivateFolder(directory) &&
         SwitchWriter::detail::replaceWith(serialized(document(contents)), directory / fileName(agent), 0600,
                                           hook);
}

Expected<std::optional<Entry>, AddError>
add(const ParkedEdit& edit, const std::filesystem::path& directory, const SwitchWriter::StepHook& hook) {
  std::optional<Contents> contents = readable(edit.agent, directory);
  if (!contents) {
    return Unexpected(AddError{AddError::Kind::unreadable, {}});
  }
  // A store without entries may change over to another config file, while one with entries stays
  // bound to its own: entries of two files under one recorded path could go back into the wrong
  // one.
  if (!contents->servers.empty() && !recordsFile(*contents, edit.configPath, directory)) {
    return Unexpected(AddError{AddError::Kind::otherFile, contents->file});
  }
  // The file is named as it is named now, also where the store named it before the home folder
  // moved; the older readers compare the full path.
  contents->file = edit.configPath;
  contents->fileInHome = pathInHome(edit.configPath, directory);
  std::optional<Entry> replaced;
  if (const auto it = contents->servers.find(edit.name); it != contents->servers.end()) {
    // The texts are compared character by character: `{"a":1}` against `{"a": 1}` counts as
    // another entry and is refused. An edit without raw text counts as an empty one.
    if (it->second.raw != edit.raw.value_or("")) {
      return Unexpected(AddError{AddError::Kind::keptAside, {}});
    }
    // The raw text is the same here, but place and lines may differ, and the assignment below
    // overwrites them; this copy is what lets `undoAdd` bring them back.
    replaced = it->second;
  }
  contents->servers[edit.name] = Entry{edit.raw.value_or(""), edit.place, edit.lines};
  if (!save(*contents, edit.agent, directory, hook)) {
    return Unexpected(AddError{AddError::Kind::notSaved, {}});
  }
  SwitchWriter::detail::reach(hook, SwitchWriter::Step::parkedAdded);
  return replaced;
}

void takeOut(std::string_view agent,
             std::string_view name,
             const std::filesystem::path& directory,
             const SwitchWriter::StepHook& hook) {
  std::optional<Contents> contents = readable(agent, directory);
  // Without an entry of that name nothing is saved, so the file is not rewritten for no change.
  if (!contents || contents->servers.erase(std::string(name)) == 0) {
    return;
  }
  if (save(*contents, agent, directory, hook)) {
    SwitchWriter::detail::reach(hook, SwitchWriter::Step::parkedTakenOut);
  }
}

void undoAdd(std::string_view agent,
             std::string_view name,
             const std::optional<Entry>& replaced,
             const std::filesystem::path& directory) {
  if (!replaced) {
    takeOut(agent, name, directory);
    return;
  }
  // The store is read afresh and only this one entry is set back; the other entries and the
  // recorded path stay as the file has them now.
  std::optional<Contents> contents = readable(agent, directory);
  if (contents) {
    contents->servers[std::string(name)] = *replaced;
    (void)save(*contents, agent, directory);
  }
}

std::optional<std::string>
text(std::string_view replacing, std::string_view raw, std::string_view storeText) {
  // Works on the parsed JSON rather than on `Contents`, so keys that `Contents` has no field for
  // survive. The layout is still that of `serialized`, whatever the given text looked like.
  std::optional<json> root = Json::parse(storeText);
  if (!root || !root->is_object()) {
    return std::nullopt;
  }
  const auto servers = root->find("servers");
  if (servers == root->end() || !servers->is_object()) {
    return std::nullopt;
  }
  const auto member = servers->find(std::string(replacing));
  if (member == servers->end() || !member->is_object()) {
    return std::nullopt;
  }
  (*member)["raw"] = std::string(raw);
  return serialized(*root);
}

} // namespace torvik::ParkedStore

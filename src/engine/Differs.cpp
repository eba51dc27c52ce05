/*
 * Compares how several declarations launch one server and reports those that stand apart.
 * entriesOf() filters the declarations and reduces each to a masked, normalized LaunchTarget;
 * detect() looks for the majority target and notes the labels that differ from it.
 * acknowledgements() and marking() turn the same entries into records of fingerprint and label,
 * and split() checks notes against such a record to tell open from acknowledged.
 * setDifferentOnPurpose() applies this to the caller's map, the only state changed here.
 */
#include "engine/Differs.h"

#include "engine/Sha256.h"
#include "masking/SecretMask.h"
#include "model/NormalizedName.h"
#include "model/SecretMaskConfig.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "process/PathResolver.h"

#include <algorithm>

namespace torvik::Differs {

namespace {

constexpr std::string_view kLatest = "@latest";
// Keeps the borders between parts in the hashed text, so that "a", "bc" and "ab", "c" get
// different fingerprints.
constexpr char kUnitSeparator = '\x1F';

bool isRemote(const ServerConfig& config) {
  return config.transport == TransportKind::http || config.transport == TransportKind::sse;
}

void sortUnique(std::vector<std::string>& texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

// The fingerprint part of a record entry: its first non-empty colon-separated piece, or the
// whole entry when it has none.
std::string fingerprintPart(std::string_view entry) {
  // "ab12:Agent" gives ab12 and ":ab12" gives ab12 too, while "::" has no piece and comes back
  // whole.
  std::size_t begin = 0;
  while (begin <= entry.size()) {
    const auto colon = entry.find(':', begin);
    const auto end = colon == std::string_view::npos ? entry.size() : colon;
    if (end > begin) {
      return std::string(entry.substr(begin, end - begin));
    }
    if (colon == std::string_view::npos) {
      break;
    }
    begin = colon + 1;
  }
  return std::string(entry);
}

// The one most frequent target among the entries, compared in place (a group has few).
const LaunchTarget* majorityOf(const std::vector<Entry>& entries) {
  std::vector<std::pair<const LaunchTarget*, int>> counts;
  for (const auto& entry : entries) {
    const auto seen = std::find_if(counts.begin(), counts.end(),
                                   [&](const auto& count) { return *count.first == *entry.target; });
    if (seen == counts.end()) {
      counts.emplace_back(entry.target, 1);
    } else {
      ++seen->second;
    }
  }
  const LaunchTarget* best = nullptr;
  int bestCount = 0;
  // Tells whether the top count is tied. Counts 2, 2 end shared and give no majority; 2, 2, 3
  // clear the flag at the 3 and the third target wins. An empty list gives null too.
  bool shared = false;
  for (const auto& [target, count] : counts) {
    if (count > bestCount) {
      best = target;
      bestCount = count;
      shared = false;
    } else if (count == bestCount) {
      shared = true;
    }
  }
  return shared ? nullptr : best;
}

// Compared declarations with the texts their entries view.
struct Owned {
  std::vector<std::string> labels;
  std::vector<LaunchTarget> targets;
  std::vector<std::string> texts;
  // Points into the three vectors above, so those must not grow once this is filled. Moving an
  // Owned keeps the pointers valid, but the entries of a copy would still point into the original.
  std::vector<Entry> entries;
};

Owned entriesOf(const std::vector<ServerConfig>& configs, const PathResolver& resolver) {
  Owned owned;
  for (const auto& config : compared(configs)) {
    owned.labels.push_back(config.displaySource());
    owned.targets.push_back(launchTarget(config, resolver));
    owned.texts.push_back(SecretMask::launchText(config, SecretMask::knownSecrets(config)));
  }
  // A second loop, because growing the vectors in the first one could move the strings and targets
  // that the entries refer to.
  for (std::size_t i = 0; i < owned.labels.size(); ++i) {
    owned.entries.push_back(Entry{owned.labels[i], &owned.targets[i], owned.texts[i]});
  }
  return owned;
}

} // namespace

const std::set<std::string>& launchers() {
  static const std::set<std::string> commands = {"node", "npx",    "bun",     "bunx", "uv",
                                                 "uvx",  "python", "python3", "deno"};
  return commands;
}

const std::set<std::string>& runnerCommands() {
  static const std::set<std::string> commands = {"npx", "bunx", "bun", "pnpm", "uvx"};
  return commands;
}

std::vector<ServerConfig> compared(const std::vector<ServerConfig>& configs) {
  std::vector<ServerConfig> kept;
  for (const auto& config : configs) {
    if (!config.builtin && !ownLaunchAgents().contains(config.source.label)) {
      kept.push_back(config);
    }
  }
  return kept;
}

LaunchTarget launchTarget(const ServerConfig& config, const PathResolver& resolver) {
  const auto known = SecretMask::knownSecrets(config);
  if (isRemote(config)) {
    // The leading "url" or "stdio" keeps a remote target from ever equalling a command's. Secrets
    // are masked before the target is built, so neither the comparison nor the fingerprint works
    // on the raw URL.
    return {{"url", normalizedURL(SecretMask::url(config.url.value_or(""), known))}};
  }
  const std::string command = resolver.normalizedLaunchCommand(config.command.value_or(""));
  const std::string last = Text::lastPathComponent(command);
  // A launcher is reduced to its bare name, so /usr/bin/node and /opt/node/bin/node both give
  // node. Any other command keeps the resolver's full result, and a different path then counts as
  // a different setup.
  const std::string key = launchers().contains(last) ? last : command;

  const auto args = runnerArgs(config.args, key);
  LaunchTarget target{{"stdio", key}};
  target.parts.reserve(args.size() + 2);
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The flag before an argument is judged as written: "~" expansion must not hide a
    // secret-named flag's value.
    const std::optional<std::string> before = i == 0 ? std::nullopt : std::optional(args[i - 1]);
    target.parts.push_back(SecretMask::maskArgument(resolver.expandTilde(args[i]), before, known));
  }
  return target;
}

std::string normalizedURL(std::string_view url) {
  std::string text = Unicode::trimmed(url);
  while (!text.empty() && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

std::vector<std::string> runnerArgs(std::vector<std::string> args, std::string_view command) {
  if (!runnerCommands().contains(std::string(command))) {
    return args;
  }
  std::erase_if(args, [](const std::string& arg) { return arg == "-y" || arg == "--yes"; });
  for (auto& arg : args) {
    // "pkg@latest" becomes "pkg", while an argument that is just "@latest" stays, since cutting it
    // would leave an empty one.
    if (arg.size() > kLatest.size() && arg.ends_with(kLatest)) {
      arg.resize(arg.size() - kLatest.size());
    }
  }
  return args;
}

std::optional<LaunchTarget> majorityTarget(const std::vector<LaunchTarget>& targets) {
  std::vector<Entry> entries;
  entries.reserve(targets.size());
  for (const auto& target : targets) {
    // majorityOf() reads only the target, so label and text can stay empty.
    entries.push_back(Entry{{}, &target, {}});
  }
  const LaunchTarget* majority = majorityOf(entries);
  return majority ? std::optional(*majority) : std::nullopt;
}

std::string fingerprint(const LaunchTarget& target) {
  std::string joined;
  for (std::size_t i = 0; i < target.parts.size(); ++i) {
    if (i > 0) {
      joined += kUnitSeparator;
    }
    joined += target.parts[i];
  }
  // Saved records hold these digits, so a change to the length, the separator or the order of the
  // parts makes existing acknowledgements stop matching.
  constexpr std::size_t kFingerprintBytes = 8;
  return Sha256::hex(Sha256::digest(joined), kFingerprintBytes);
}

std::vector<DiffNote> detect(const std::vector<Entry>& entries) {
  if (entries.size() < 2) {
    return {};
  }
  const bool allEqual = std::all_of(entries.begin(), entries.end(), [&](const Entry& entry) {
    return *entry.target == *entries.front().target;
  });
  if (allEqual) {
    return {};
  }
  // With targets x, x, y only the third label is noted. With x, y there is no majority and both
  // are.
  const LaunchTarget* majority = majorityOf(entries);
  std::vector<DiffNote> notes;
  for (const auto& entry : entries) {
    if (majority && *entry.target == *majority) {
      continue;
    }
    // A label with several differing declarations gets one note, which shows the launch text of
    // the first.
    const bool noted = std::any_of(notes.begin(), notes.end(),
                                   [&](const DiffNote& note) { return note.label == entry.label; });
    if (!noted) {
      notes.push_back(DiffNote{std::string(entry.label), std::string(entry.launchText)});
    }
  }
  return notes;
}

std::vector<DiffNote> detect(const std::vector<ServerConfig>& configs, const PathResolver& resolver) {
  // The temporary Owned lives until the call returns, and the notes hold their own strings, so
  // nothing refers to it afterwards.
  return detect(entriesOf(configs, resolver).entries);
}

std::vector<std::string> acknowledgements(const std::vector<Entry>& entries) {
  std::vector<std::string> records;
  records.reserve(entries.size());
  for (const auto& entry : entries) {
    // Entries that match the majority are recorded as well, because split() needs the majority's
    // fingerprint to notice when it changes.
    records.push_back(fingerprint(*entry.target) + ":" + std::string(entry.label));
  }
  sortUnique(records);
  return records;
}

std::vector<std::string> acknowledgements(const std::vector<ServerConfig>& configs,
                                          const PathResolver& resolver) {
  return acknowledgements(entriesOf(configs, resolver).entries);
}

std::vector<std::string> marking(const std::vector<ServerConfig>& configs,
                                 const std::optional<std::vector<std::string>>& saved,
                                 const PathResolver& resolver) {
  const auto current = entriesOf(configs, resolver);
  const std::set<std::string> present(current.labels.begin(), current.labels.end());
  std::vector<std::string> record;
  for (const auto& old : saved.value_or(std::vector<std::string>{})) {
    const auto colon = old.find(':');
    // Fingerprints hold no colon, so the rest after the first one is the whole label even if that
    // has colons. Saved f1:A and f2:B with only A present, now at f3, become f2:B and f3:A. An
    // entry without a colon names no label and is dropped.
    if (colon != std::string::npos && !present.contains(old.substr(colon + 1))) {
      record.push_back(old);
    }
  }
  const auto fresh = acknowledgements(current.entries);
  record.insert(record.end(), fresh.begin(), fresh.end());
  sortUnique(record);
  return record;
}

Split split(const std::vector<DiffNote>& notes,
            const std::vector<Entry>& entries,
            const std::optional<std::vector<std::string>>& saved) {
  if (!saved || saved->empty() || notes.empty()) {
    return {notes, {}};
  }
  const std::set<std::string> records(saved->begin(), saved->end());
  std::set<std::string> fingerprints;
  for (const auto& record : records) {
    fingerprints.insert(fingerprintPart(record));
  }
  const LaunchTarget* majority = majorityOf(entries);
  // Every note is judged against the majority, so a new, unrecorded majority reopens all of them.
  // Without a majority there is nothing to check.
  const bool majorityAcknowledged = !majority || fingerprints.contains(fingerprint(*majority));

  // Computed once, since the loop below visits the entries again for each note.
  std::vector<std::string> entryFingerprints;
  entryFingerprints.reserve(entries.size());
  for (const auto& entry : entries) {
    entryFingerprints.push_back(fingerprint(*entry.target));
  }

  Split result;
  for (const auto& note : notes) {
    bool labelSeen = false;
    bool allRecorded = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].label != note.label) {
        continue;
      }
      labelSeen = true;
      const auto& print = entryFingerprints[i];
      // A bare fingerprint without a label is accepted for any label. One unrecorded setup is
      // enough to keep the label's note open.
      if (!records.contains(print + ":" + note.label) && !records.contains(print)) {
        allRecorded = false;
      }
    }
    // labelSeen keeps a note open when no entry carries its label, as allRecorded would otherwise
    // still be true from its start value.
    if (majorityAcknowledged && labelSeen && allRecorded) {
      result.acknowledged.push_back(note);
    } else {
      result.open.push_back(note);
    }
  }
  return result;
}

Split split(const std::vector<DiffNote>& notes,
            const std::vector<ServerConfig>& configs,
            const std::optional<std::vector<std::string>>& saved,
            const PathResolver& resolver) {
  return split(notes, entriesOf(configs, resolver).entries, saved);
}

bool setDifferentOnPurpose(std::map<std::string, std::vector<std::string>>& acknowledged,
                           const std::vector<ServerSnapshot>& servers,
                           bool intended,
                           std::string_view name,
                           const PathResolver& resolver) {
  const std::string key = normalizedName(name);
  if (!intended) {
    return acknowledged.erase(key) > 0;
  }
  std::vector<ServerConfig> configs;
  // Configurations are matched by normalized name, the same form as the map's key, so spellings
  // that normalize alike share one record.
  for (const auto& snapshot : servers) {
    if (normalizedName(snapshot.config.name) == key) {
      configs.push_back(snapshot.config);
    }
  }
  const auto saved = acknowledged.find(key);
  auto record =
      marking(configs, saved == acknowledged.end() ? std::nullopt : std::optional(saved->second), resolver);
  // marking() returns a sorted record without repeats, so marking the same setups twice compares
  // equal and reports no change. An empty record is not stored, which keeps the map free of keys
  // that acknowledge nothing.
  if (record.empty() || (saved != acknowledged.end() && saved->second == record)) {
    return false;
  }
  acknowledged[key] = std::move(record);
  return true;
}

} // namespace torvik::Differs

#include "switches/ParkOutside.h"

#include "discovery/JSONConfigShape.h"
#include "discovery/ParkedEntries.h"
#include "discovery/ServerSwitch.h"
#include "switches/ConfigLines.h"
#include "switches/JSONSpanEditor.h"
#include "switches/JSONSpanText.h"
#include "switches/ParkOutsideSteps.h"
#include "switches/ServerSwitchCheck.h"
#include "switches/SwitchUndo.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace torvik::ParkOutside {

namespace {

using ServerSwitch::SwitchError;

/// Where a parked entry goes among the names placed so far: before the neighbour it had after it,
/// else after the one it had before it; nothing while neither is placed.
std::optional<std::size_t> slotFor(const std::vector<std::string>& names, const ParkedStore::Place& place) {
  const auto find = [&names](const std::optional<std::string>& key) -> std::optional<std::size_t> {
    const auto at = key ? std::find(names.begin(), names.end(), *key) : names.end();
    return at == names.end() ? std::nullopt : std::optional(static_cast<std::size_t>(at - names.begin()));
  };
  if (const std::optional<std::size_t> next = find(place.before)) {
    return *next;
  }
  if (const std::optional<std::size_t> previous = find(place.after)) {
    return *previous + 1;
  }
  return std::nullopt;
}

std::vector<std::string> keysOf(const JSONSpan& object) {
  std::vector<std::string> keys;
  keys.reserve(object.members.size());
  for (const JSONSpan::Member& member : object.members) {
    keys.push_back(member.key);
  }
  return keys;
}

/// The file's members next to the entry among `names` (which holds the entry), skipping the
/// parked ones: the place the entry goes back to in the file as it is now.
ParkedStore::Place inFile(const std::vector<std::string>& names,
                          const std::vector<std::string>& fileKeys,
                          const std::string& name) {
  const std::unordered_set<std::string> present(fileKeys.begin(), fileKeys.end());
  const auto inText = [&present](const std::string& key) { return present.contains(key); };
  const auto at = std::find(names.begin(), names.end(), name);
  ParkedStore::Place place;
  for (auto it = at; it != names.begin();) {
    if (inText(*--it)) {
      place.after = *it;
      break;
    }
  }
  for (auto it = at == names.end() ? at : std::next(at); it != names.end(); ++it) {
    if (inText(*it)) {
      place.before = *it;
      break;
    }
  }
  return place;
}

/// The refusal of an object that declares the name twice, at the line of the second declaration;
/// nothing when it declares the name once or not at all.
std::optional<EditRefusal>
secondDeclaration(std::string_view text, const JSONSpan& object, const std::string& name) {
  const auto named = [&name](const JSONSpan::Member& member) { return member.key == name; };
  const auto first = std::find_if(object.members.begin(), object.members.end(), named);
  const auto second =
      first == object.members.end() ? first : std::find_if(std::next(first), object.members.end(), named);
  if (second == object.members.end()) {
    return std::nullopt;
  }
  const std::size_t byte = JSONSpanEditor::detail::byteOffsets(text, {second->keyStart}).front();
  return refusalAt(EditRefusal::Kind::duplicateKey, name, ConfigLines::lineAt(text, byte));
}

/// The first top-level object that declares the server as an object, if one does.
std::optional<std::string> keyHolding(const JSONSpan& root, const std::string& name) {
  for (const JSONSpan::Member& member : root.members) {
    const JSONSpan::Member* declared = member.value.member(name);
    if (declared != nullptr && declared->value.isObject()) {
      return member.key;
    }
  }
  return std::nullopt;
}

bool holdsComment(const ParkedStore::Lines& lines) {
  const std::string toComma = lines.toComma.value_or("");
  for (const std::string* part : {&lines.lead, &lines.trail, &toComma}) {
    if (part->find("//") != std::string::npos || part->find("/*") != std::string::npos) {
      return true;
    }
  }
  return false;
}

bool holdsANameTwice(std::string_view text, const std::string& key) {
  std::optional<std::vector<std::string>> keys = JSONSpanEditor::memberKeys(text, {key});
  if (!keys) {
    return false;
  }
  std::sort(keys->begin(), keys->end());
  return std::adjacent_find(keys->begin(), keys->end()) != keys->end();
}

std::string recordWords(const std::string& storePath) {
  return "torvik's record of the servers it turned off there, " + storePath + ",";
}

constexpr const char* kOffNote =
    "Turning it on again puts it back, but the comments and spacing around it may "
    "not come back exactly as they are.";
constexpr const char* kOffPlaceNote =
    "Turning it on again puts it back, but not in the same place among the servers.";
constexpr const char* kOnSpacingNote =
    "It goes back with the spacing torvik writes: the lines around it changed since it was turned off.";
constexpr const char* kOnIndentationNote =
    "It goes back indented as it was when it was turned off: its file is indented otherwise now.";
constexpr const char* kOnNote =
    "The comments that stood beside it do not come back: the lines around it changed "
    "since it was turned off.";
constexpr const char* kOnTwiceSpacingNote =
    "It goes back with the spacing torvik writes: a server's name is written twice among its servers.";
constexpr const char* kOnTwiceNote =
    "The comments that stood beside it do not come back: a server's name is written twice among its servers.";
constexpr const char* kOnOrderSpacingNote =
    "It goes back with the spacing torvik writes unless the servers turned off next to it are turned on "
    "first.";
constexpr const char* kOnOrderNote =
    "The comments that stood beside it do not come back unless the servers turned off next to it are "
    "turned on first.";

/// True when cutting the entry put back out of `after` again gives `before` and the entry's text:
/// byte for byte, or, where the entry went back as a member written next to its neighbours, with
/// the same meaning (only the layout torvik wrote around it differs).
bool offAgain(std::string_view before,
              std::string_view after,
              const std::string& key,
              const std::string& name,
              const std::string& raw,
              const Parked& parked) {
  const Expected<Cut, SwitchError> again = off(after, key, name, parked);
  if (!again || again->entry.raw != raw) {
    return false;
  }
  if (again->text == before) {
    return true;
  }
  std::optional<nlohmann::json> was = ServerSwitch::jsonObject(before);
  if (was && was->is_object() && !was->contains(key)) {
    // The servers object that turning on wrote anew stays, empty.
    (*was)[key] = nlohmann::json::object();
  }
  return was && was == ServerSwitch::jsonObject(again->text);
}

} // namespace

std::vector<std::string> order(const std::vector<std::string>& fileKeys, const Parked& parked) {
  // A config may hold thousands of servers and only a few parked ones.
  std::unordered_set<std::string> seen;
  std::vector<std::string> names;
  names.reserve(fileKeys.size() + parked.size());
  for (const std::string& key : fileKeys) {
    if (seen.insert(key).second) {
      names.push_back(key);
    }
  }
  std::vector<std::string> pending;
  for (const auto& [name, entry] : parked) {
    if (!seen.contains(name)) {
      pending.push_back(name);
    }
  }
  // Each pass places the entries whose neighbours are placed; one parked next to another that is
  // parked too waits for it. Where none is placed, one whose neighbours are all gone goes first
  // when it was first, else last, and the others may then find theirs.
  while (!pending.empty()) {
    bool placed = false;
    for (auto it = pending.begin(); it != pending.end();) {
      if (const std::optional<std::size_t> slot = slotFor(names, parked.at(*it).place)) {
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(*slot), *it);
        it = pending.erase(it);
        placed = true;
      } else {
        ++it;
      }
    }
    if (placed) {
      continue;
    }
    const auto first = std::find_if(pending.begin(), pending.end(), [&parked](const std::string& name) {
      return !parked.at(name).place.after;
    });
    if (first != pending.end()) {
      names.insert(names.begin(), *first);
      pending.erase(first);
    } else {
      names.push_back(pending.front());
      pending.erase(pending.begin());
    }
  }
  return names;
}

namespace {

/// What stood before the comma the server lost, where it is last without one: the server parked
/// after it keeps that.
std::string lostComma(const ParkedStore::Place& place, const Parked& parked) {
  const auto next = place.before ? parked.find(*place.before) : parked.end();
  const ParkedStore::Lines* stretch = next != parked.end() ? detail::stretchOf(next->second) : nullptr;
  return stretch != nullptr ? stretch->previousToComma : std::string();
}

/// Keeps with an entry cut along its stretch what stands before the commas around it, the parked
/// servers counted: before its own, and before that of the server before it (`fileBefore` names
/// the member before it in the file), which a server left last gets back when the entry goes back
/// after it.
void recordCommas(ParkedStore::Lines& lines,
                  const JSONSpanEditor::MemberCut& cut,
                  const ParkedStore::Place& place,
                  const Parked& parked,
                  const std::string* fileBefore) {
  lines.toComma = cut.toComma;
  if (place.after) {
    if (const auto previous = parked.find(*place.after); previous != parked.end()) {
      if (const ParkedStore::Lines* stretch = detail::stretchOf(previous->second)) {
        lines.previousToComma = stretch->toComma.value_or("");
      }
    } else if (fileBefore != nullptr && *fileBefore == *place.after) {
      lines.previousToComma = cut.previousToComma.value_or("");
    }
  }
}

} // namespace

Expected<Cut, SwitchError>
off(std::string_view text, const std::string& key, const std::string& name, const Parked& parked) {
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  const JSONSpan* servers = root ? root->value({key}) : nullptr;
  const JSONSpan* entry = root ? root->value({key, name}) : nullptr;
  if (servers == nullptr || !servers->isObject() || entry == nullptr || !entry->isObject()) {
    // The servers object written twice, the entry not in the first: the agent's reader keeps one
    // of the two, and which one is not torvik's to guess.
    if (std::optional<EditRefusal> repeated = root ? secondDeclaration(text, *root, key) : std::nullopt) {
      return Unexpected(SwitchError::refused(std::move(*repeated)));
    }
    if (const std::optional<std::string> elsewhere = root ? keyHolding(*root, name) : std::nullopt) {
      return Unexpected(SwitchError::refusedFor("its file declares " + name + " under \"" + *elsewhere +
                                                "\" rather than \"" + key + "\", so it is left alone."));
    }
    return ServerSwitch::noObjectAt(text, root, {key, name});
  }
  const std::vector<std::string> keys = keysOf(*servers);
  if (std::optional<EditRefusal> repeated = secondDeclaration(text, *servers, name)) {
    // The agent's reader keeps one of the two, and which one is not torvik's to guess.
    return Unexpected(SwitchError::refused(std::move(*repeated)));
  }
  // Its neighbours count the parked entries, so that servers turned on again in another order
  // than they went off still come back in the order they stood.
  const std::vector<std::string> names = order(keys, parked);
  const auto at = std::find(names.begin(), names.end(), name);
  ParkedStore::Place place;
  if (at != names.begin()) {
    place.after = *std::prev(at);
  }
  if (std::next(at) != names.end()) {
    place.before = *std::next(at);
  }
  Expected<JSONSpanEditor::MemberCut, JSONSpanEditor::EditError> cut =
      JSONSpanEditor::cutMember(text, *root, {key}, name, lostComma(place, parked));
  if (!cut) {
    return Unexpected(SwitchError::spanEditor(std::move(cut).error()));
  }
  ParkedStore::Lines lines{std::move(cut->lead), std::move(cut->trail)};
  const auto index = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), name) - keys.begin());
  if (cut->left) {
    // Its neighbours in the file as it is, parked ones not counted: the cut is undone only there.
    lines.gap =
        ParkedStore::Gap{std::move(*cut->left), index > 0 ? std::optional(keys[index - 1]) : std::nullopt,
                         index + 1 < keys.size() ? std::optional(keys[index + 1]) : std::nullopt};
  } else {
    recordCommas(lines, *cut, place, parked, index > 0 ? &keys[index - 1] : nullptr);
  }
  lines.level = detail::keyLineIndent(text, *root->member(key));
  switch (detail::lineBreaksOf(cut->text)) {
  case detail::LineBreaks::lineFeed:
    lines.lineBreak = "\n";
    break;
  case detail::LineBreaks::carriageReturnLineFeed:
    lines.lineBreak = "\r\n";
    break;
  case detail::LineBreaks::asKept:
    break;
  }
  const bool keyOnce =
      std::count_if(root->members.begin(), root->members.end(),
                    [&key](const JSONSpan::Member& member) { return member.key == key; }) == 1;
  const std::size_t line = ConfigLines::lineAt(text, servers->member(name)->keyStart);
  return Cut{
      std::move(cut->text), {std::move(cut->valueText), std::move(place), std::move(lines)}, keyOnce, line};
}

namespace detail {

const ParkedStore::Lines* stretchOf(const ParkedStore::Entry& entry) {
  return entry.lines && !entry.lines->gap ? &*entry.lines : nullptr;
}

Expected<Put, SwitchError> putBack(std::string_view text,
                                   const std::string& key,
                                   const std::string& name,
                                   const ParkedStore::Entry& stored,
                                   const Parked& parked,
                                   const std::function<bool(std::string_view)>& accept) {
  const LineBreaks breaks = lineBreaksOf(text);
  ParkedStore::Entry goingBack = withLineBreaks(stored, breaks);
  const std::optional<nlohmann::json> value = ServerSwitch::jsonObject(goingBack.raw);
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  if (!value || !value->is_object()) {
    return Unexpected(SwitchError::cannotEdit());
  }
  if (!root || !root->isObject()) {
    return ServerSwitch::noObjectAt(text, root, {});
  }
  bool indentationKept = false;
  const auto taken = [&accept, &goingBack, &indentationKept](JSONSpanEditor::Edited edited,
                                                             bool linesBack) -> Expected<Put, SwitchError> {
    if (!edited) {
      return Unexpected(SwitchError::spanEditor(std::move(edited).error()));
    }
    if (!accept(*edited)) {
      return Unexpected(SwitchError::failedCheck());
    }
    return Put{std::move(*edited), linesBack, goingBack.raw, indentationKept};
  };
  const JSONSpan::Member* servers = root->member(key);
  // One level of the file's indentation now: what begins the line of the servers object's key,
  // or of the first top-level key where that object is gone.
  const JSONSpan::Member* topLevel =
      servers != nullptr ? servers : (root->members.empty() ? nullptr : &root->members.front());
  Indented indented = withIndentation(std::move(goingBack),
                                      topLevel != nullptr ? keyLineIndent(text, *topLevel) : std::nullopt);
  goingBack = std::move(indented.entry);
  indentationKept = indented.asKept;
  if (servers == nullptr) {
    const std::string object = "{" + JSONSpanEditor::quoted(name) + ": " + goingBack.raw + "}";
    return taken(JSONSpanEditor::insertMember(text, {}, key, object), false);
  }
  if (!servers->value.isObject()) {
    return ServerSwitch::noObjectAt(text, root, {key});
  }
  const std::vector<std::string> keys = keysOf(servers->value);
  Parked all = parked;
  all[name] = goingBack;
  const std::vector<std::string> names = order(keys, all);
  const ParkedStore::Place place = inFile(names, keys, name);
  const ParkedStore::Entry& entry = goingBack;
  if (const ParkedStore::Lines* lines = stretchOf(entry)) {
    JSONSpanEditor::LinesPlace where{place.after, place.before};
    // Going back last, after a member that lost its comma: the server after that one in the order
    // (this one, or one parked between them) kept what stood before the comma.
    std::string afterToComma;
    if (place.after && !place.before) {
      const auto previous = std::find(names.begin(), names.end(), *place.after);
      const auto next = previous == names.end() ? names.end() : std::next(previous);
      const auto kept = next == names.end() ? all.end() : all.find(*next);
      if (const ParkedStore::Lines* stretch = kept == all.end() ? nullptr : stretchOf(kept->second)) {
        afterToComma = withLineBreaks(stretch->previousToComma, breaks);
      }
    }
    where.afterToComma = afterToComma;
    // Alone, it takes a comma where the object ended in a trailing comma: the last server, cut
    // with none after it, took one.
    if (const auto last = all.find(names.back()); last != all.end() && !last->second.place.before) {
      const ParkedStore::Lines* stretch = stretchOf(last->second);
      where.commaWhenAlone = stretch != nullptr && stretch->toComma.has_value();
    }
    Expected<Put, SwitchError> put = taken(
        JSONSpanEditor::putMemberLines(
            text, *root, {key}, {lines->lead, entry.raw, lines->toComma.value_or(""), lines->trail}, where),
        true);
    if (put) {
      return put;
    }
  } else if (entry.lines && entry.lines->gap) {
    const ParkedStore::Lines& between = *entry.lines;
    Expected<Put, SwitchError> put =
        taken(JSONSpanEditor::putMemberBetween(text, *root, {key}, between.lead, entry.raw, between.trail,
                                               between.gap->text, between.gap->after, between.gap->before),
              true);
    if (put) {
      return put;
    }
  }
  // Lines the file no longer fits (or a store edited by hand) still leave the entry itself.
  return taken(JSONSpanEditor::insertMember(text, {key}, name, entry.raw, place.after, place.before), false);
}

} // namespace detail

Expected<Put, SwitchError> on(std::string_view text,
                              const std::string& key,
                              const std::string& name,
                              const ParkedStore::Entry& entry,
                              const Parked& parked) {
  return detail::putBack(text, key, name, entry, parked, [&](std::string_view edited) {
    return ServerSwitch::verify(text, edited, SwitchMechanism::parkOutside(key), name, true, entry.raw);
  });
}

bool readsAs(std::string_view text,
             const std::string& key,
             const std::string& name,
             const std::map<std::string, std::string>& parked,
             bool turnOn) {
  const std::optional<DiscoveredEntry> counted =
      ParkedEntries::counted(JSONConfigShape::parse(text, true), parked, key, name);
  if (!counted) {
    // Discovery skips a file none of whose servers has a command or an address: an entry put
    // back alone without one is not listed, but neither is it off.
    return turnOn;
  }
  const auto marker = counted->entry.find(std::string(offMarkerKey));
  const bool off = marker != counted->entry.end() && *marker == true;
  return off != turnOn;
}

bool readsOnAgain(std::string_view text,
                  const std::string& key,
                  const std::string& name,
                  const std::string& raw,
                  const std::map<std::string, std::string>& parked) {
  // The check of the edit read the text with discovery's own reader and found the entry under
  // its key, where it counts before any other declaration: its own flags decide, so it is read
  // alone. Only one without a command or address is listed or not as the rest of the file has
  // one, and then the whole text is read.
  const std::string alone =
      "{" + JSONSpanEditor::quoted(key) + ": {" + JSONSpanEditor::quoted(name) + ": " + raw + "}}";
  const std::optional<std::vector<DiscoveredEntry>> entries = JSONConfigShape::parse(alone, true);
  if (!entries || entries->size() != 1) {
    return readsAs(text, key, name, parked, true);
  }
  const auto marker = entries->front().entry.find(std::string(offMarkerKey));
  return marker == entries->front().entry.end() || *marker != true;
}

PlannedStore::PlannedStore(const std::string& agent,
                           const std::string& configPath,
                           const std::filesystem::path& directory)
    : m_storePath(ParkedStore::storePath(agent, directory).string()) {
  ParkedStore::ReadResult contents = ParkedStore::read(agent, directory);
  if (!contents) {
    m_readable = false;
  } else if (ParkedStore::recordsFile(*contents, configPath, directory)) {
    m_entries = std::move(contents->servers);
  } else if (!contents->servers.empty()) {
    m_otherFile = contents->file;
  }
}

PlannedStore::PlannedStore(std::string storePath, Parked entries)
    : m_storePath(std::move(storePath)), m_entries(std::move(entries)) {}

std::map<std::string, std::string> PlannedStore::raws() const {
  std::map<std::string, std::string> raw;
  for (const auto& [name, entry] : m_entries) {
    raw.emplace(name, entry.raw);
  }
  return raw;
}

std::optional<SwitchError> PlannedStore::cannotStore() const {
  if (const std::optional<SwitchError> why = unreadable()) {
    return why;
  }
  if (m_otherFile) {
    return SwitchError::refusedFor(recordWords(m_storePath) + " holds servers turned off in " + *m_otherFile +
                                   ", so its file is left alone.");
  }
  return std::nullopt;
}

std::optional<SwitchError> PlannedStore::unreadable() const {
  if (m_readable) {
    return std::nullopt;
  }
  return SwitchError::refusedFor(recordWords(m_storePath) + " cannot be read, so its file is left alone.");
}

Expected<Planned, SwitchError> planOff(std::string_view text,
                                       const std::string& agent,
                                       const std::string& path,
                                       const std::string& key,
                                       const std::string& name,
                                       PlannedStore& store) {
  if (std::optional<SwitchError> why = store.cannotStore()) {
    return Unexpected(std::move(*why));
  }
  Expected<Cut, SwitchError> cut = off(text, key, name, store.entries());
  if (!cut) {
    return Unexpected(std::move(cut).error());
  }
  // A server of that name declared again since the store took one (by hand, or by the agent's own
  // "add server"): the two are not one entry, and the store keeps one per name.
  if (const auto kept = store.entries().find(name);
      kept != store.entries().end() && kept->second.raw != cut->entry.raw) {
    return Unexpected(keptAside(name, kept->second.raw));
  }
  store.store(name, cut->entry);
  // Once its key is declared once and holds the name no more, discovery lists the parked entry,
  // which counts before any declaration under another key; the file is read whole only else.
  if (!cut->keyOnce && !readsAs(cut->text, key, name, store.raws(), false)) {
    return Unexpected(SwitchError::refusedFor("its file would still read " + name +
                                              " as on after this change, so it is left alone."));
  }
  Expected<std::optional<std::string>, SwitchError> note = undone(text, cut->text, key, name, store);
  if (!note) {
    return Unexpected(std::move(note).error());
  }
  // Every order of turning the file's parked servers back on must give back one text for each set
  // of them back: what is not checked is not promised.
  if (!detail::everyOrderAgrees(cut->text, key, store.entries())) {
    // Named at the line of its key, where the user finds it, whichever lines around it the cut takes.
    return Unexpected(SwitchError::refused(refusalAt(EditRefusal::Kind::notUndoneInOrder, name, cut->line)));
  }
  ParkedStore::Entry& entry = cut->entry;
  return Planned{std::move(cut->text),
                 {agent, path, name, std::move(entry.raw), std::move(entry.place), std::move(entry.lines)},
                 std::move(*note),
                 std::nullopt};
}

Expected<Planned, SwitchError> planOn(std::string_view text,
                                      const std::string& agent,
                                      const std::string& path,
                                      const std::string& key,
                                      const std::string& name,
                                      PlannedStore& store) {
  const auto stored = store.entries().find(name);
  if (stored == store.entries().end()) {
    return Unexpected(
        store.unreadable().value_or(SwitchError::refused({EditRefusal::Kind::notFound, name, 0})));
  }
  // Its lines break as the file breaks them now, which may have been converted since it went off.
  const ParkedStore::Entry entry = detail::withLineBreaks(stored->second, detail::lineBreaksOf(text));
  store.takeOut(name);
  Expected<Put, SwitchError> put = on(text, key, name, entry, store.entries());
  if (!put) {
    return Unexpected(std::move(put).error());
  }
  if (!readsOnAgain(put->text, key, name, put->raw, store.raws())) {
    return Unexpected(SwitchError::refusedFor("its file would not read " + name +
                                              " as on after this change, so it is left alone."));
  }
  // Turning it off again must give back the file as it is now, and the entry as it went back.
  if (!offAgain(text, put->text, key, name, put->raw, store.entries())) {
    return Unexpected(SwitchError::refused(SwitchUndo::notUndone(text, put->text, name)));
  }
  std::optional<std::string> note;
  if (!put->linesBack && entry.lines) {
    // Its lines stay out where the file changed around it, or where the servers parked next to it
    // came back in an order no check of this torvik's vouched for (kept by an older one).
    // A name the servers object holds twice leaves it no place by its lines, changed or not.
    const bool comments = holdsComment(*entry.lines);
    if (detail::backByItsLinesAfterTheOthers(text, key, name, entry, store.entries())) {
      note = comments ? kOnOrderNote : kOnOrderSpacingNote;
    } else if (holdsANameTwice(text, key)) {
      note = comments ? kOnTwiceNote : kOnTwiceSpacingNote;
    } else {
      note = comments ? kOnNote : kOnSpacingNote;
    }
  } else if (put->indentationKept) {
    note = kOnIndentationNote;
  }
  return Planned{std::move(put->text), {agent, path, name, std::nullopt, {}}, std::move(note), put->raw};
}

Expected<std::optional<std::string>, SwitchError> undone(std::string_view before,
                                                         std::string_view off,
                                                         const std::string& key,
                                                         const std::string& name,
                                                         const PlannedStore& store) {
  const SwitchError cannot = SwitchError::refusedFor(
      "torvik could not put " + name + " back from its record afterwards, so its file is left alone.");
  Parked others = store.entries();
  const auto stored = others.find(name);
  if (stored == others.end()) {
    return Unexpected(cannot);
  }
  const ParkedStore::Entry entry = std::move(stored->second);
  others.erase(stored);
  // Usually the bytes come back as they were, which needs no further check: the text before was
  // a file that held the entry.
  if (detail::putBack(off, key, name, entry, others,
                      [&before](std::string_view back) { return back == before; })) {
    return std::optional<std::string>();
  }
  const Expected<Put, SwitchError> put = on(off, key, name, entry, others);
  std::map<std::string, std::string> raws;
  for (const auto& [other, kept] : others) {
    raws.emplace(other, kept.raw);
  }
  if (!put || !readsOnAgain(put->text, key, name, entry.raw, raws)) {
    return Unexpected(cannot);
  }
  if (put->text == before) {
    return std::optional<std::string>();
  }
  const auto keys = [&key](std::string_view text) { return JSONSpanEditor::memberKeys(text, {key}); };
  return std::optional<std::string>(keys(put->text) == keys(before) ? kOffNote : kOffPlaceNote);
}

} // namespace torvik::ParkOutside

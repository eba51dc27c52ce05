#pragma once

// Servers of an agent whose file has no "off" flag, turned off one after another and on again in
// any order, come back as they were: byte for byte where every entry stood on lines of its own
// among servers of distinct names, or where no plan's preview said otherwise; where one did (the
// comments or spacing around an entry may not come back), with the same meaning and the servers in
// the same order, unless two servers share a name (then an entry's place is not one place). Every plan passes
// the checks the planner runs (`ServerSwitch::verify`, and within the steps the reading as discovery will and
// the planned "on" of each "off"); a plan may be refused, but a server once off always comes back. Shared by
// the JSON switch fuzz target and the planner's property test.

#include "support/JSONMeaning.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ParkOutside.h"
#include "switches/ServerSwitchCheck.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace torvik::test {

/// What a run of switches did, and what broke the round trip ("" when it held).
struct ParkedTrip {
  std::vector<std::string> parked; ///< the servers turned off, in that order
  std::vector<std::string> back;   ///< the order they came back in
  bool noted = false;              ///< a plan's preview said what would not come back as it was
  bool lined = true; ///< every entry turned off was cut along lines of its own, among distinct names
  std::string text;  ///< the text in the end
  std::string fault;
};

/// The servers of the object `key` that can be switched: objects, each name once, at most `most`.
inline std::vector<std::string>
switchableServers(std::string_view text, const std::string& key, std::size_t most) {
  std::vector<std::string> names;
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  const JSONSpan* servers = root ? root->value({key}) : nullptr;
  if (servers == nullptr || !servers->isObject()) {
    return names;
  }
  for (const JSONSpan::Member& member : servers->members) {
    if (member.value.isObject() && servers->member(member.key) == &member && names.size() < most) {
      names.push_back(member.key);
    }
  }
  return names;
}

/// Turns the servers off in the order given, then on again in the order `comeBack` makes of them
/// (a permutation chosen by its number), with a store that starts empty.
inline ParkedTrip parkedRoundTrip(const std::string& text,
                                  const std::string& key,
                                  const std::vector<std::string>& servers,
                                  unsigned comeBack) {
  ParkedTrip trip;
  trip.text = text;
  ParkOutside::PlannedStore store("/parked/cursor.json", {});
  const SwitchMechanism mechanism = SwitchMechanism::parkOutside(key);
  for (const std::string& name : servers) {
    Expected<ParkOutside::Planned, ServerSwitch::SwitchError> off =
        ParkOutside::planOff(trip.text, "Cursor", "/c.json", key, name, store);
    if (!off || !ServerSwitch::verify(trip.text, off->text, mechanism, name, false, std::nullopt)) {
      // Refused: the planner leaves the file alone, and the store keeps nothing of it.
      store.takeOut(name);
      continue;
    }
    trip.noted = trip.noted || off->note.has_value();
    trip.lined = trip.lined && off->edit.lines && !off->edit.lines->gap;
    trip.text = std::move(off->text);
    trip.parked.push_back(name);
  }
  std::vector<std::string> order = trip.parked;
  for (std::size_t i = order.size(); i > 1; --i) {
    std::swap(order[i - 1], order[comeBack % i]);
    comeBack /= static_cast<unsigned>(i);
  }
  for (const std::string& name : order) {
    Expected<ParkOutside::Planned, ServerSwitch::SwitchError> on =
        ParkOutside::planOn(trip.text, "Cursor", "/c.json", key, name, store);
    if (!on || !ServerSwitch::verify(trip.text, on->text, mechanism, name, true, on->restored)) {
      trip.fault = "turning " + name + " on again was refused: the server is stranded";
      return trip;
    }
    trip.noted = trip.noted || on->note.has_value();
    trip.text = std::move(on->text);
    trip.back.push_back(name);
  }
  const std::optional<std::vector<std::string>> keys = JSONSpanEditor::memberKeys(text, {key});
  std::vector<std::string> distinct = keys.value_or(std::vector<std::string>{});
  std::sort(distinct.begin(), distinct.end());
  const bool unique = std::adjacent_find(distinct.begin(), distinct.end()) == distinct.end();
  trip.lined = trip.lined && unique;
  if (trip.text == text && !(trip.lined && trip.noted)) {
    return trip;
  }
  std::string orders = "turned off:";
  for (const std::string& name : trip.parked) {
    orders += " " + name;
  }
  orders += "; on again:";
  for (const std::string& name : trip.back) {
    orders += " " + name;
  }
  if (trip.lined) {
    trip.fault = "entries on lines of their own came back " +
                 std::string(trip.text == text ? "byte for byte, but a preview said they would not"
                                               : "not byte for byte") +
                 " (" + orders + "):\n" + trip.text;
  } else if (!trip.noted) {
    trip.fault = "the servers came back, but not byte for byte, and no preview said so (" + orders + "):\n" +
                 trip.text;
  } else if (unique && jsonMeaning(trip.text) != jsonMeaning(text)) {
    trip.fault =
        "the servers came back meaning something else, or in another order (" + orders + "):\n" + trip.text;
  }
  return trip;
}

} // namespace torvik::test

#pragma once

// Servers of an agent whose file has no "off" flag, turned off and on again in any order, one
// after another or in between, come back as they were. Byte for byte, unless a plan to turn one
// off said in its preview that it may not (the comments or spacing around it, or its place); then
// with the same meaning and the servers in the same order, unless two servers share a name (then
// an entry's place is not one place). A plan to turn one off may be refused, and then the file
// stays as it was: where some order of turning the parked ones back on would not give the file
// back, it must be. Wherever every entry stood on lines of its own, or shared a line with its
// neighbours on both sides, among servers of distinct names, no preview may say so: they always
// come back byte for byte. No step ever turns a server on that it cannot (a server once off
// always comes back), and no step joins text to a comment (a comma put into a "//" line, say):
// every comment of the file at every step is one the file had. Every plan passes the checks the
// planner runs (`ServerSwitch::verify`, and within the steps the reading as discovery will, the
// planned "on" of each "off" and every order of turning the parked ones back on). Shared by the
// JSON switch fuzz target and the planner's property test.

#include "support/JSONMeaning.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ParkOutside.h"
#include "switches/ServerSwitchCheck.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvik::test {

/// What a run of switches did, and what broke the round trip ("" when it held).
struct ParkedTrip {
  std::vector<std::string> steps;   ///< each switch made, "-name" off and "+name" on, in order
  std::vector<std::string> parked;  ///< the servers turned off at least once
  std::vector<std::string> refused; ///< the servers a plan refused to turn off
  bool noted = false;               ///< a plan to turn one off said what may not come back as it was
  bool lined = true; ///< every entry turned off was cut along a stretch of its own, among distinct names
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

/// A comment of `now` that `was` does not have as often, if there is one.
inline std::optional<std::string> newComment(std::string_view was, std::string_view now) {
  std::vector<std::string> had = jsonComments(was);
  for (const std::string& comment : jsonComments(now)) {
    const auto found = std::find(had.begin(), had.end(), comment);
    if (found == had.end()) {
      return comment;
    }
    had.erase(found);
  }
  return std::nullopt;
}

/// Switches the servers of `text` as `moves` says, with a store that starts empty: each move
/// names a server by its index (modulo their count) and turns it off when it is on, on when it is
/// off. Then every server still off is turned on again, the last one turned off first when
/// `lastFirst`, else the first. Each plan is checked as the planner checks it.
inline ParkedTrip parkedSequence(const std::string& text,
                                 const std::string& key,
                                 const std::vector<std::string>& servers,
                                 const std::vector<unsigned>& moves,
                                 bool lastFirst) {
  ParkedTrip trip;
  trip.text = text;
  if (servers.empty()) {
    return trip;
  }
  ParkOutside::PlannedStore store("/parked/cursor.json", {});
  const SwitchMechanism mechanism = SwitchMechanism::parkOutside(key);
  std::vector<std::string> off; // in the order they went off
  const auto describe = [&trip] {
    std::string said;
    for (const std::string& step : trip.steps) {
      said += " " + step;
    }
    return "(" + said.substr(std::min<std::size_t>(1, said.size())) + "):\n" + trip.text;
  };
  const auto turnOn = [&](const std::string& name) {
    Expected<ParkOutside::Planned, ServerSwitch::SwitchError> on =
        ParkOutside::planOn(trip.text, "Cursor", "/c.json", key, name, store);
    if (!on || !ServerSwitch::verify(trip.text, on->text, mechanism, name, true, on->restored)) {
      trip.fault = "turning " + name + " on again was refused: the server is stranded " + describe();
      return false;
    }
    trip.text = std::move(on->text);
    trip.steps.push_back("+" + name);
    off.erase(std::find(off.begin(), off.end(), name));
    return true;
  };
  const auto turnOff = [&](const std::string& name) {
    Expected<ParkOutside::Planned, ServerSwitch::SwitchError> cut =
        ParkOutside::planOff(trip.text, "Cursor", "/c.json", key, name, store);
    if (!cut || !ServerSwitch::verify(trip.text, cut->text, mechanism, name, false, std::nullopt)) {
      // Refused: the planner leaves the file alone, and the store keeps nothing of it.
      store.takeOut(name);
      trip.refused.push_back(name);
      return;
    }
    trip.noted = trip.noted || cut->note.has_value();
    trip.lined = trip.lined && cut->edit.lines && !cut->edit.lines->gap;
    trip.text = std::move(cut->text);
    trip.steps.push_back("-" + name);
    off.push_back(name);
    if (std::find(trip.parked.begin(), trip.parked.end(), name) == trip.parked.end()) {
      trip.parked.push_back(name);
    }
  };
  const auto joined = [&] {
    if (const std::optional<std::string> comment = newComment(text, trip.text)) {
      trip.fault = "a step made a comment the file did not have, " + *comment + " " + describe();
      return true;
    }
    return false;
  };
  for (const unsigned move : moves) {
    const std::string& name = servers[move % servers.size()];
    if (std::find(off.begin(), off.end(), name) != off.end()) {
      if (!turnOn(name)) {
        return trip;
      }
    } else {
      turnOff(name);
    }
    if (joined()) {
      return trip;
    }
  }
  while (!off.empty()) {
    if (!turnOn(lastFirst ? off.back() : off.front()) || joined()) {
      return trip;
    }
  }
  const std::optional<std::vector<std::string>> keys = JSONSpanEditor::memberKeys(text, {key});
  std::vector<std::string> distinct = keys.value_or(std::vector<std::string>{});
  std::sort(distinct.begin(), distinct.end());
  const bool unique = std::adjacent_find(distinct.begin(), distinct.end()) == distinct.end();
  trip.lined = trip.lined && unique;
  if (trip.text == text && !(trip.lined && trip.noted)) {
    return trip;
  }
  if (trip.lined) {
    trip.fault = "entries on stretches of their own came back " +
                 std::string(trip.text == text ? "byte for byte, but a preview said they would not"
                                               : "not byte for byte") +
                 " " + describe();
  } else if (!trip.noted) {
    trip.fault =
        "the servers came back, but not byte for byte, and no preview of \"off\" said so " + describe();
  } else if (unique && jsonMeaning(trip.text) != jsonMeaning(text)) {
    trip.fault = "the servers came back meaning something else, or in another order " + describe();
  }
  return trip;
}

/// Moves for `parkedSequence` made from a number: between one and three rounds over the servers,
/// each server picked by the number's next digits.
inline std::vector<unsigned> movesFrom(unsigned number, std::size_t servers) {
  std::vector<unsigned> moves;
  std::uint32_t state = number * 2654435761u + 1;
  const std::size_t count = servers * (1 + number % 3);
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    moves.push_back(state >> 16);
  }
  return moves;
}

/// Moves for `parkedSequence` in every order of turning each of `count` servers off once and on
/// again: each server's index twice, the first time turning it off, the second time on (90 orders
/// of three servers).
inline std::vector<std::vector<unsigned>> everyOrderOfOffsAndOns(unsigned count) {
  std::vector<std::vector<unsigned>> orders;
  std::vector<unsigned> moves;
  std::vector<int> switched(count, 0);
  const std::function<void()> next = [&] {
    if (moves.size() == 2 * count) {
      orders.push_back(moves);
      return;
    }
    for (unsigned i = 0; i < count; ++i) {
      if (switched[i] < 2) {
        ++switched[i];
        moves.push_back(i);
        next();
        moves.pop_back();
        --switched[i];
      }
    }
  };
  next();
  return orders;
}

} // namespace torvik::test

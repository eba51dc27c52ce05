/*
 * Words one agent's section by counting its servers per condition and returning the first sentence
 * whose test holds. The short text and the longer line each build their own Tally from the same
 * section, so their numbers agree. The order of the tests is their priority, and later branches
 * rely on earlier ones having returned.
 */
#include "panel/AgentSectionTexts.h"

#include "discovery/AgentRegistry.h"
#include "model/AgentBadge.h"

#include <algorithm>

namespace torvik::AgentSections {

namespace {

// problemText compares whole notes with this text, so it must match the stored note letter for
// letter; otherwise those servers read as "Paused".
constexpr std::string_view kScanNote = "Found by the scan: Allow this file to check it";

/// The numbers the texts are made of.
struct Tally {
  int problems = 0;
  int checking = 0;
  int paused = 0;
  int waiting = 0;
  int off = 0;
  int normal = 0;
  int quiet = 0;

  explicit Tally(const AgentSection& section)
      : problems(static_cast<int>(section.problems().size())), checking(section.checkingCount()),
        paused(section.pausedCount()), waiting(section.waitingCount()), off(section.offCount()) {
    // Whatever the other five counts leave over, which is right only while no server falls into
    // two of them: 6 servers with 1 problem, 2 paused and 1 off leave 2.
    normal = static_cast<int>(section.servers.size()) - problems - checking - paused - waiting - off;
    // Servers marked as needing their app while their state says something else. They may also be
    // in another count, so this number stays out of the sum above.
    quiet = static_cast<int>(
        std::count_if(section.servers.begin(), section.servers.end(), [](const AgentServer& one) {
          return one.mark == HealthState::needsApp && one.state != HealthState::needsApp;
        }));
  }

  /// ", 1 paused, 2 waiting, 1 off", leaving out the kinds that are 0.
  std::string tail() const {
    // Each part brings its own ", " so that the result can directly follow a sentence; restText
    // cuts off the first two characters where it stands alone.
    std::string text;
    if (paused >= 1) {
      text += ", " + std::to_string(paused) + " paused";
    }
    if (waiting >= 1) {
      text += ", " + std::to_string(waiting) + " waiting";
    }
    if (off >= 1) {
      text += ", " + std::to_string(off) + " off";
    }
    return text;
  }
};

// The check for servers is needed because all_of is true for an empty list, which would then be
// said to run inside its app.
bool allSelfManaged(const AgentSection& section) {
  return !section.servers.empty() &&
         std::all_of(section.servers.begin(), section.servers.end(),
                     [](const AgentServer& one) { return one.state == HealthState::selfManaged; });
}

std::optional<std::string> cloudOf(const AgentSection& section) {
  return AgentRegistry::cloudHost({section.agent});
}

std::string number(int count) {
  return std::to_string(count);
}

} // namespace

std::optional<std::string> emptyLine(const AgentSection& section) {
  if (!section.servers.empty()) {
    return std::nullopt;
  }
  const auto& table = AgentRegistry::listedWhenEmpty();
  const auto found = table.find(AgentBadge::bareAgent(section.agent));
  return found == table.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::string problemText(const AgentSection& section) {
  const Tally tally(section);
  if (tally.problems >= 1) {
    return number(tally.problems) + (tally.problems == 1 ? " needs" : " need") + " you";
  }
  // Having a sentence implies that the section has no servers, so the tests below matter only for
  // other sections.
  if (emptyLine(section)) {
    return AgentBadge::bareAgent(section.agent) == "yul" ? "Needs access" : "Not visible here";
  }
  if (tally.checking >= 1) {
    return "Checking\u2026";
  }
  if (tally.normal == 0 && tally.waiting >= 1) {
    // Only the first server in this state is asked for its note. If it has none, the later tests
    // choose the text.
    const auto app = std::find_if(section.servers.begin(), section.servers.end(),
                                  [](const AgentServer& one) { return one.state == HealthState::needsApp; });
    if (app != section.servers.end() && app->note) {
      return *app->note;
    }
  }
  if (tally.quiet >= 1) {
    return number(tally.quiet) + " not checked";
  }
  if (tally.normal == 0 && tally.paused >= 1) {
    // Servers that aren't paused don't count against this. Of two paused servers, one with the
    // scan note and one with another note, the result is "Paused".
    const bool allAwaitFile =
        std::all_of(section.servers.begin(), section.servers.end(), [](const AgentServer& one) {
          return one.state != HealthState::paused || one.note == kScanNote;
        });
    return allAwaitFile ? "Waiting for your OK" : "Paused";
  }
  if (allSelfManaged(section)) {
    const auto cloud = cloudOf(section);
    return cloud ? "In " + *cloud : "Runs inside its app";
  }
  if (tally.paused >= 1) {
    return number(tally.paused) + " paused";
  }
  if (tally.waiting >= 1) {
    return number(tally.waiting) + " waiting";
  }
  // Reached, for example, when servers answer normally and others are merely off: off servers get
  // no mention here.
  return "";
}

std::string restText(const AgentSection& section) {
  const Tally t(section);
  if (t.checking >= 1) {
    // The leading number covers all but problem and off servers. With 1 problem, 2 normal, 1
    // checking and 1 paused: "4 more, 1 not checked yet, 1 paused".
    const std::string more =
        t.problems >= 1 ? number(t.normal + t.checking + t.paused + t.waiting) + " more, " : "";
    return more + number(t.checking) + " not checked yet" + t.tail();
  }
  if (t.problems >= 1) {
    // This number is the normal servers alone, and the tail adds the rest: "3 more, all fine, 1
    // paused".
    if (t.normal >= 1) {
      return number(t.normal) + " more, all fine" + t.tail();
    }
    // Without normal servers the number is a total that the tail then breaks down: 1 paused and 2
    // waiting give "3 more, 1 paused, 2 waiting".
    if (t.waiting >= 1) {
      return number(t.paused + t.waiting) + " more" + t.tail();
    }
    return t.paused >= 1 ? number(t.paused) + " more, paused" : "Nothing else here";
  }
  if (allSelfManaged(section)) {
    const auto cloud = cloudOf(section);
    const std::string place = cloud ? "in " + *cloud : "inside its app";
    const auto count = static_cast<int>(section.servers.size());
    return count == 1 ? "Its only server runs " + place + ", so torvik doesn't check it"
                      : "All " + number(count) + " servers run " + place + ", so torvik doesn't check them";
  }
  if (section.servers.empty()) {
    return "";
  }
  // Problems and checking are 0 here and there is at least one server, so paused, waiting or off
  // must be above 0. That keeps the tail non-empty for the substr below, which would throw on an
  // empty text; 1 paused and 2 off give "1 paused, 2 off".
  if (t.normal == 0) {
    if (t.paused == 0 && t.off == 0) {
      return t.waiting == 1 ? "Its only server is waiting"
                            : "All " + number(t.waiting) + " servers are waiting";
    }
    if (t.waiting == 0 && t.off == 0) {
      return t.paused == 1 ? "Its only server is paused" : "All " + number(t.paused) + " servers are paused";
    }
    if (t.paused == 0 && t.waiting == 0) {
      return t.off == 1 ? "Its only server is turned off"
                        : "All " + number(t.off) + " servers are turned off";
    }
    // A mix of paused, waiting and off servers: the counts alone say it.
    return t.tail().substr(2);
  }
  if (t.paused + t.waiting + t.off >= 1) {
    return number(t.normal) + (t.normal == 1 ? " answers" : " answer") + " normally" + t.tail();
  }
  return t.normal == 1 ? "Its only server answers normally"
                       : "All " + number(t.normal) + " servers answer normally";
}

} // namespace torvik::AgentSections

/*
 * Turns server groups and counts into short English lines. summary() tallies the groups in detail
 * through Counts and lists the rows that are not zero, while compactSummary() makes a coarser
 * tally of its own and leaves the wording to twoNumbers(). Both join their parts with joined().
 * The two tallies class some states differently, so a change to one does not carry over to the
 * other.
 */
#include "engine/PanelText.h"

#include "engine/PanelSections.h"
#include "model/RelativeAge.h"

#include <algorithm>

namespace torvik::PanelText {

namespace {

/// How many of the groups fall in each row of the status line.
struct Counts {
  int broken = 0;
  int slow = 0;
  int signIn = 0;
  int notChecked = 0;
  int differs = 0;
  int needsApp = 0;
  int checking = 0;
  int waitingForOK = 0;
  int lostInSession = 0;
  int badConfig = 0;
  int turnedOff = 0;

  explicit Counts(std::span<const ServerGroup> groups) {
    int degraded = 0;
    for (const auto& group : groups) {
      switch (group.state) {
      case HealthState::broken:
        ++broken;
        break;
      case HealthState::degraded:
        ++degraded;
        // The first match wins, so a group that needs both a sign-in and a variable counts once,
        // as a sign-in.
        if (group.needsSignIn()) {
          ++signIn;
        } else if (group.needsVariable() || group.signedInByAgent()) {
          ++notChecked;
        } else if (group.incompleteConfig()) {
          ++badConfig;
        }
        break;
      case HealthState::healthy:
        // A healthy group with launch differences and session drops counts in both rows, so the
        // rows can add up to more than the number of servers.
        differs += group.differs.empty() ? 0 : 1;
        lostInSession += group.sessionDrops.empty() ? 0 : 1;
        break;
      case HealthState::needsApp:
        ++needsApp;
        break;
      case HealthState::unknown:
        ++checking;
        break;
      case HealthState::paused: {
        const bool awaiting = std::any_of(group.sources.begin(), group.sources.end(),
                                          [](const GroupSource& source) { return source.awaitingFileOK; });
        // A pause the user chose is not counted, even when a source awaits its OK; such a group
        // shows only in the server total.
        waitingForOK += awaiting && !group.isPausedByUser() ? 1 : 0;
        break;
      }
      case HealthState::off:
        ++turnedOff;
        break;
      case HealthState::selfManaged:
        break;
      }
    }
    // Slow is the remainder: 5 degraded groups with 1 sign-in, 1 not checked and 1 bad config
    // leave 2. It cannot fall below zero, since each degraded group enters at most one of the
    // three.
    slow = degraded - signIn - notChecked - badConfig;
  }
};

std::string number(int count) {
  return std::to_string(count);
}

std::string checkingProgress(const std::vector<ServerGroup>& groups) {
  const auto total = static_cast<int>(groups.size());
  const auto done =
      static_cast<int>(std::count_if(groups.begin(), groups.end(), [](const ServerGroup& group) {
        return group.state != HealthState::unknown;
      }));
  // With 5 groups of which 2 are still unknown this reads "Checking 3 of 5". The numbers are left
  // out when no group is unknown, which includes an empty list.
  return done >= total ? std::string("Checking\u2026") : "Checking " + number(done) + " of " + number(total);
}

} // namespace

std::string counted(int count, std::string_view noun) {
  return number(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += (i == 0 ? "" : " \u00B7 ") + parts[i];
  }
  return text;
}

std::string summary(std::span<const ServerGroup> groups, bool firstPass) {
  if (groups.empty()) {
    return firstPass ? "Checking\u2026" : "No servers found";
  }
  // The server count is always the first part; the "all fine" test below relies on that.
  std::vector<std::string> parts{counted(static_cast<int>(groups.size()), "server")};
  const Counts counts(groups);
  const auto add = [&parts](int count, const std::string& words) {
    if (count >= 1) {
      parts.push_back(number(count) + " " + words);
    }
  };
  add(counts.broken, "broken");
  add(counts.slow, "slow");
  add(counts.badConfig, "bad config");
  add(counts.signIn, counts.signIn == 1 ? "needs sign-in" : "need sign-in");
  add(counts.notChecked, "not checked");
  add(counts.waitingForOK, "waiting for your OK");
  add(counts.differs, "set up differently");
  add(counts.lostInSession, "lost in a session");
  add(counts.needsApp, counts.needsApp == 1 ? "needs its app" : "need their app");
  add(counts.turnedOff, "turned off");
  if (firstPass) {
    // On the first pass this word stands in for the number still being checked, and "all fine" is
    // never claimed.
    parts.insert(parts.begin(), "Checking\u2026");
  } else {
    add(counts.checking, "checking");
    // One part means that no row had a count. Self-managed servers and those paused by the user
    // have no row, so they do not prevent "all fine".
    if (parts.size() == 1) {
      parts.push_back("all fine");
    }
  }
  return joined(parts);
}

std::string compactSummary(const std::vector<ServerGroup>& groups, bool checking) {
  if (checking) {
    return checkingProgress(groups);
  }
  if (groups.empty()) {
    return "No servers found";
  }
  int needs = 0;
  int notChecked = 0;
  int off = 0;
  for (const auto& group : groups) {
    // No group is counted both here and as not checked: the four states listed first below have no
    // rank, and neither has a degraded group that waits on a variable or on its agent's sign-in.
    needs += PanelSections::needsYouRank(group) ? 1 : 0;
    switch (group.state) {
    case HealthState::unknown:
    case HealthState::selfManaged:
    // Paused and self-managed servers count here, so this line can say "1 not checked" where
    // summary() says "all fine".
    case HealthState::paused:
    case HealthState::needsApp:
      ++notChecked;
      break;
    case HealthState::degraded:
      notChecked += group.needsVariable() || group.signedInByAgent() ? 1 : 0;
      break;
    case HealthState::off:
      ++off;
      break;
    default:
      break;
    }
  }
  return twoNumbers(counted(static_cast<int>(groups.size()), "server"), needs, notChecked, off);
}

std::string footer(const std::optional<Date>& lastChecked, int hiddenCount, Date now) {
  std::string text = lastChecked ? "Checked " + RelativeAge::text(*lastChecked, now) : "Not checked yet";
  if (hiddenCount >= 1) {
    text += " \u00B7 " + number(hiddenCount) + " hidden";
  }
  return text;
}

std::string twoNumbers(std::string_view base, int needs, int notChecked, int off) {
  // All three counts must be zero for "all fine", so servers that are merely turned off already
  // rule it out.
  if (needs < 1 && notChecked < 1 && off < 1) {
    return std::string(base) + ", all fine";
  }
  std::vector<std::string> parts{std::string(base)};
  if (needs >= 1) {
    parts.push_back(number(needs) + (needs == 1 ? " needs you" : " need you"));
  }
  if (notChecked >= 1) {
    parts.push_back(number(notChecked) + " not checked");
  }
  if (off >= 1) {
    parts.push_back(number(off) + " off");
  }
  return joined(parts);
}

} // namespace torvik::PanelText

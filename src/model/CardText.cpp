/*
 * Builds the wording of a server's card from its ServerGroup: the sub line, the problem boxes with
 * their titles and lines, and the sentences about differing setups. The functions keep no state
 * between calls. Labels become display names through AgentBadge, and where names are listed in a
 * sentence, appendUnique keeps each to one mention in first-seen order. The difference sentences
 * set `group.differs` against the sources that comparedSources leaves, and take their wording from
 * targetNouns and camps.
 */
#include "model/CardText.h"

#include "model/AgentBadge.h"
#include "model/Differs.h"
#include "model/RelativeAge.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

namespace torvik::CardText {

namespace detail {

// Keeps the order of first appearance, which a std::set would lose.
void appendUnique(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(name);
  }
}

} // namespace detail

using detail::appendUnique;

namespace {

// Shared by problems and failingConfigPath, so a group and its sources are judged failing by the
// same two states.
bool isFailing(HealthState state) {
  return state == HealthState::degraded || state == HealthState::broken;
}

bool isRemote(TransportKind transport) {
  return transport == TransportKind::http || transport == TransportKind::sse;
}

// The sources that take part in launch comparisons.
std::vector<GroupSource> comparedSources(const ServerGroup& group) {
  std::vector<GroupSource> compared;
  for (const auto& source : group.sources) {
    // Sources of these agents are left out here, so they affect neither the noun, nor the camps,
    // nor the names said to agree.
    if (!Differs::ownLaunchAgents().contains(source.agent)) {
      compared.push_back(source);
    }
  }
  return compared;
}

struct Nouns {
  std::string singular;
  std::string plural;
};

// What the compared sources point at: addresses, commands, or servers when they mix.
Nouns targetNouns(const ServerGroup& group) {
  bool url = false;
  bool stdio = false;
  // The conditional yields the flag itself, so each source sets exactly one of the two.
  for (const auto& source : comparedSources(group)) {
    (isRemote(source.transport) ? url : stdio) = true;
  }
  if (url && !stdio) {
    return {"address", "addresses"};
  }
  if (stdio && !url) {
    return {"command", "commands"};
  }
  // Reached with both flags set, or with neither when no source is left to compare.
  return {"server", "servers"};
}

// Sources grouped by launch setup, in first-seen order; each camp lists its display names once.
std::vector<std::vector<std::string>> camps(const std::vector<GroupSource>& sources) {
  std::vector<std::string> keys;
  std::vector<std::vector<std::string>> groups;
  for (const auto& source : sources) {
    // A source without a compare key is grouped by its target; otherwise all such sources would
    // fall into one camp under the empty key.
    const std::string& key = source.compareKey.empty() ? source.target : source.compareKey;
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) {
      keys.push_back(key);
      groups.emplace_back();
      // push_back may have moved the storage, so the iterator must be taken again. `keys` and
      // `groups` grow together, and a key's position is also its camp's: setups k1, k2, k1 from A,
      // B, C give {A, C} and {B}.
      found = keys.end() - 1;
    }
    appendUnique(groups[static_cast<std::size_t>(found - keys.begin())],
                 AgentBadge::displayLabel(source.label));
  }
  return groups;
}

// These are raw labels, needed to match against source labels; differsDisplayNames gives the form
// for reading.
std::vector<std::string> differsLabels(const ServerGroup& group) {
  std::vector<std::string> labels;
  for (const auto& note : group.differs) {
    labels.push_back(note.label);
  }
  return labels;
}

std::vector<std::string> differsDisplayNames(const ServerGroup& group) {
  std::vector<std::string> names;
  for (const auto& note : group.differs) {
    appendUnique(names, AgentBadge::displayLabel(note.label));
  }
  return names;
}

} // namespace

std::string list(const std::vector<std::string>& names) {
  if (names.empty()) {
    return {};
  }
  std::string text = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Only the last name is joined with "and": "A", "A and B", "A, B and C".
    text += (i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

std::string shortPath(std::string_view path, std::string_view home) {
  if (home.empty()) {
    return std::string(path);
  }
  if (path == home) {
    return "~";
  }
  // The slash test keeps a sibling folder whole: with home "/home/u", "/home/u/x" becomes "~/x"
  // but "/home/user/x" stays as it is. The size test has to come first so that the index is within
  // the path.
  if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/') {
    return "~" + std::string(path.substr(home.size()));
  }
  return std::string(path);
}

std::string agentLabel(std::string_view displayName) {
  // Looks the display name up in reverse, so "Claude Code" gives "Code". The whole name must
  // match, and the first match in the table wins.
  for (const auto& [label, name] : AgentBadge::displayNames()) {
    if (name == displayName) {
      return label;
    }
  }
  return std::string(displayName);
}

std::string transports(const ServerGroup& group) {
  std::vector<std::string> kinds;
  for (const auto& source : group.sources) {
    appendUnique(kinds, std::string(rawValue(source.transport)));
  }
  std::string text;
  for (const auto& kind : kinds) {
    text += (text.empty() ? "" : " / ") + kind;
  }
  return text;
}

std::string subLine(const ServerGroup& group, Date now) {
  std::vector<std::string> parts;
  if (group.tools.empty()) {
    parts.emplace_back("No tools yet");
  } else if (group.tools.size() == 1) {
    parts.emplace_back("1 tool");
  } else {
    parts.push_back(Numbers::text(static_cast<uint64_t>(group.tools.size())) + " tools");
  }
  if (auto kinds = transports(group); !kinds.empty()) {
    parts.push_back(std::move(kinds));
  }
  // Both states are tested before the time of the last check, so a paused group that was checked
  // earlier reads "paused" and not an old age.
  if (group.state == HealthState::selfManaged) {
    parts.emplace_back("not checked by torvik");
  } else if (group.state == HealthState::paused) {
    parts.emplace_back("paused");
  } else if (group.lastChecked) {
    parts.push_back("checked " + RelativeAge::text(*group.lastChecked, now));
  } else {
    parts.emplace_back("not checked yet");
  }
  if (group.state == HealthState::healthy) {
    if (auto note = slowStartNote(group.slowStartSeconds)) {
      parts.push_back(std::move(*note));
    }
  }
  std::string text;
  for (const auto& part : parts) {
    text += (text.empty() ? "" : " \u00B7 ") + part;
  }
  return text;
}

std::optional<std::string> slowStartNote(std::optional<double> seconds) {
  // An infinite or NaN duration says nothing a user could read; it gets no note.
  if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) {
    return std::nullopt;
  }
  return "Slow to start (over " + Numbers::fixed(std::round(*seconds), 0) + " s)";
}

std::vector<Problem> problems(const ServerGroup& group) {
  std::vector<Problem> boxes;
  if (isFailing(group.state)) {
    boxes.push_back(Problem::why);
  }
  // The two difference boxes exclude each other: while a difference still needs attention, the
  // acknowledged ones get no box.
  if (group.differsNeedsAttention()) {
    boxes.push_back(Problem::differs);
  } else if (!group.acknowledgedDiffers.empty()) {
    boxes.push_back(Problem::marked);
  }
  return boxes;
}

std::string whyTitle(const ServerGroup& group) {
  // Specific causes come before the state, so a broken group that needs sign-in gets the sign-in
  // title. The final title fits the degraded state, since problems asks for this box only when the
  // group is degraded or broken.
  if (group.needsSignIn()) {
    return "Why it needs sign-in";
  }
  if (group.needsVariable() || group.signedInByAgent() || group.incompleteConfig()) {
    return "Why it is not checked";
  }
  if (group.state == HealthState::broken) {
    return "Why it is broken";
  }
  return "Why it is slow";
}

std::vector<std::string> whyLines(const ServerGroup& group) {
  std::vector<std::string> lines;
  for (const auto& issue : group.issues) {
    lines.push_back(AgentBadge::displayLabel(issue.label) + ": " + issue.reason);
  }
  return lines;
}

// Goes by each source's own state, not the group's, and passes over a failing source without a
// path in favour of a later one that has it.
std::optional<std::string> failingConfigPath(const ServerGroup& group) {
  for (const auto& source : group.sources) {
    if (isFailing(source.state) && !source.path.empty()) {
      return source.path;
    }
  }
  return std::nullopt;
}

std::string differsSentence(const ServerGroup& group) {
  if (group.differs.empty()) {
    return {};
  }
  const auto odd = differsDisplayNames(group);
  const auto nouns = targetNouns(group);
  const auto oddLabels = differsLabels(group);
  const auto compared = comparedSources(group);
  std::vector<std::string> others;
  for (const auto& source : compared) {
    // Matches on raw labels before converting, so `others` holds only sources that no difference
    // note names.
    if (std::find(oddLabels.begin(), oddLabels.end(), source.label) == oddLabels.end()) {
      appendUnique(others, AgentBadge::displayLabel(source.label));
    }
  }
  // When some sources are not noted as different, they serve as the reference: "A points at a
  // different command than B."
  if (!others.empty()) {
    return list(odd) + " " + (odd.size() == 1 ? "points" : "point") + " at a different " + nouns.singular +
           " than " + list(others) + ".";
  }
  // From here on, the notes name every compared source, so there is no reference and the sentence
  // describes the camps instead. Two camps {A, C} and {B} read "A and C use one address, B
  // another."
  const auto setups = camps(compared);
  if (setups.size() == 2) {
    return list(setups[0]) + " " + (setups[0].size() == 1 ? "uses" : "use") + " one " + nouns.singular +
           ", " + list(setups[1]) + " another.";
  }
  // Two camps have already returned, so the lower bound matters only for none or one, where it
  // keeps the plural sentence from saying 0 or 1. Three camps read "3 different commands".
  const auto count = std::max<std::size_t>(setups.size(), 2);
  return list(odd) + " point at " + Numbers::text(static_cast<uint64_t>(count)) + " different " +
         nouns.plural + ".";
}

std::string differsLine(const ServerGroup& group, std::string_view agent) {
  // The space and bracket keep the match to the agent's own projects: "Code" matches "Code (x)"
  // but not "Codex".
  const std::string projectPrefix = std::string(agent) + " (";
  for (const auto& note : group.differs) {
    if (note.label == agent || note.label.starts_with(projectPrefix)) {
      return "Points at a different " + targetNouns(group).singular + " than the others";
    }
  }
  // The given agent is not among the notes, so the line names the ones that are.
  const auto names = differsDisplayNames(group);
  if (names.size() == 1) {
    return names.front() + " has a different setup";
  }
  return list(names) + " have a different setup";
}

} // namespace torvik::CardText

// The card's notes, switch offers and the block of agents that use the server.

#include "masking/SecretMask.h"
#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "model/RelativeAge.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::CardText {

namespace {

using detail::appendUnique;

// True when the source's URL is plain http to a host other than the loopback names below and the
// request carries something: a header, a user or password, or a non-empty query value. Each early
// return means no warning, so a target that doesn't parse counts as not sending. plainHTTPWarning
// asks this for each source.
bool sendsKeysInTheClear(const GroupSource& source) {
  if (source.transport != TransportKind::http && source.transport != TransportKind::sse) {
    return false;
  }
  const auto url = URLComponents::parse(source.target);
  if (!url || !url->scheme || !url->host || url->host->empty() ||
      Unicode::lowercased(*url->scheme) != "http") {
    return false;
  }
  const std::string host = Unicode::lowercased(*url->host);
  // Requests to these hosts stay on this computer. The IPv6 loopback is compared with and without
  // brackets, so either form of the parsed host matches.
  if (host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]") {
    return false;
  }
  const bool userOrPassword = !url->user.value_or("").empty() || !url->password.value_or("").empty();
  // An item "key=" carries nothing; only a non-empty value counts as something sent.
  const auto items = url->queryItems();
  const bool queryValue = std::any_of(items.begin(), items.end(), [](const URLComponents::QueryItem& item) {
    return !item.value.value_or("").empty();
  });
  // Header names alone are enough, as no values are looked at. For an http URL on a remote host,
  // the query "key=abc" gives true, while "key=" with no headers and no user or password gives
  // false.
  return !source.headerKeys.empty() || userOrPassword || queryValue;
}

// Display names of the agents (not the labels) whose sources have the given filter state.
std::vector<std::string> filterAgents(const ServerGroup& group, GroupSource::FilterState state) {
  // One agent can own several matching sources; adding each name once lets filteredLine take a
  // size of one to mean one agent.
  std::vector<std::string> names;
  for (const auto& source : group.sources) {
    if (source.filter == state) {
      appendUnique(names, AgentBadge::displayLabel(source.agent));
    }
  }
  return names;
}

} // namespace

std::string EverywhereSwitch::actionTitle() const {
  // The leading std::string makes each + a string concatenation; two bare literals can't be added.
  return std::string("Turn ") + (turnOn ? "on" : "off") + " in all " + Numbers::text(count);
}

std::optional<std::string> sessionDropNote(const std::vector<SessionDrop>& drops, Date now) {
  if (drops.empty()) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (const auto& drop : drops) {
    names.push_back(Text::lastPathComponent(drop.folder));
  }
  const std::string place = (drops.size() == 1 ? "the open session in " : "open sessions in ") + list(names);
  // The sentence gives a single age, that of the first drop, whatever the number of folders it
  // names. The early return on an empty list is what makes front() valid here.
  return "Claude Code lost it in " + place + " " + RelativeAge::text(drops.front().at, now) + ". " +
         "torvik's own check reaches it, so run /mcp in that session to reconnect.";
}

std::string cloudNote(const std::vector<std::string>& agents, std::string_view cloud) {
  std::vector<std::string> names;
  for (const auto& agent : agents) {
    names.push_back(AgentBadge::displayLabel(agent));
  }
  return "Runs in " + std::string(cloud) + " for " + list(names) +
         ", not on this computer, so torvik lists it and doesn't check it.";
}

std::optional<std::string> awaitingFileNote(const ServerGroup& group, std::string_view home) {
  std::vector<std::string> paths;
  for (const auto& source : group.sources) {
    if (source.awaitingFileOK) {
      // Duplicates are dropped on the stored path, before shortening, so a file that several
      // sources share is named once.
      appendUnique(paths, source.path);
    }
  }
  if (paths.empty()) {
    return std::nullopt;
  }
  for (auto& path : paths) {
    path = shortPath(path, home);
  }
  return "Found in " + list(paths) +
         ", a file no agent torvik knows reads. torvik won't start it until you say so: " +
         "Allow this file (right-click the row) checks it from now on.";
}

std::optional<std::string> plainHTTPWarning(const ServerGroup& group) {
  std::vector<std::string> names;
  for (const auto& source : group.sources) {
    if (sendsKeysInTheClear(source)) {
      // The name comes from the label rather than the bare agent, so a detail such as " · x" stays
      // in the warning.
      names.push_back(AgentBadge::displayLabel(source.label));
    }
  }
  if (names.empty()) {
    return std::nullopt;
  }
  return list(names) + " " + (names.size() == 1 ? "sends its" : "send their") +
         " keys to this server over plain http, so anyone on the network can read them. " +
         "Use https if the server offers it.";
}

std::vector<std::string> maskedEnv(const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (const auto& name : names) {
    // Only names come in here, so the dots are a fixed text and tell nothing of a value or its
    // length.
    lines.push_back(name + "=" + std::string(SecretMask::dots));
  }
  return lines;
}

std::vector<std::string> maskedHeaders(const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  for (const auto& name : names) {
    lines.push_back(name + ": " + std::string(SecretMask::dots));
  }
  return lines;
}

std::optional<EverywhereSwitch> everywhereSwitch(const ServerGroup& group) {
  int64_t count = 0;
  // A single switchable source that isn't off clears this, so a mixed group is offered "off". With
  // three switchable sources, two off and one healthy, the result is {false, 3}: "Turn off in all
  // 3".
  bool allOff = true;
  for (const auto& source : group.sources) {
    if (source.canSwitch) {
      ++count;
      allOff = allOff && source.state == HealthState::off;
    }
  }
  // This also catches a group with no switchable source, where allOff would still hold its initial
  // true.
  if (count < 2) {
    return std::nullopt;
  }
  return EverywhereSwitch{allOff, count};
}

std::optional<std::string> filterNotice(const ServerGroup& group) {
  const auto agents = filterAgents(group, GroupSource::FilterState::available);
  if (agents.empty()) {
    return std::nullopt;
  }
  return list(agents) + " can't hide single tools. torvik's filter can.";
}

std::optional<std::string> filteredLine(const ServerGroup& group) {
  const auto agents = filterAgents(group, GroupSource::FilterState::on);
  if (agents.empty()) {
    return std::nullopt;
  }
  if (agents.size() == 1) {
    return agents.front() + "'s tools go through torvik's filter.";
  }
  return "The tools of " + list(agents) + " go through torvik's filter.";
}

std::vector<std::string> switchNotes(const SwitchPlan& plan) {
  // The plan's problems come first, and their presence suppresses the "nothing to change" wording
  // in every branch below.
  std::vector<std::string> notes = plan.problems;
  if (plan.filter) {
    if (plan.changes.empty() && notes.empty()) {
      notes.emplace_back("Nothing to change there.");
    }
  } else if (plan.tools) {
    if (plan.changes.empty() && notes.empty() && plan.skipped.empty()) {
      notes.emplace_back("Nothing to change there.");
    }
  } else {
    const std::string direction = plan.turnOn ? "on" : "off";
    if (!plan.skipped.empty()) {
      notes.push_back("No switch for " + list(plan.skipped) + " yet: turn it " + direction +
                      " there by hand.");
    }
    // A skipped agent has already added a note by now, so "already on" or "already off" appears
    // only when the plan has no changes, problems or skipped agents.
    if (plan.changes.empty() && notes.empty()) {
      notes.push_back("It is already " + direction + " there.");
    }
  }
  return notes;
}

std::string usedByTitle(const ServerGroup& group) {
  const auto count = group.agents().size();
  return "Used by \u00B7 " + Numbers::text(static_cast<uint64_t>(count)) + " agent" + (count == 1 ? "" : "s");
}

std::vector<GroupSource> usedByOrder(const ServerGroup& group) {
  // A lower rank sorts earlier. The difference is tested first, so a source that both differs and
  // is broken gets 0, not 1.
  const auto rank = [&group](const GroupSource& source) {
    for (const auto& note : group.differs) {
      if (note.label == source.label) {
        return 0;
      }
    }
    return source.state == HealthState::degraded || source.state == HealthState::broken ? 1 : 2;
  };
  std::vector<GroupSource> ordered = group.sources;
  // The stable sort keeps sources of equal rank in the group's own order; the group itself is
  // untouched, as a copy is sorted.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&rank](const GroupSource& a, const GroupSource& b) { return rank(a) < rank(b); });
  return ordered;
}

UsedByRows usedByRows(const ServerGroup& group, bool expanded) {
  constexpr std::size_t kFoldedRows = 4;
  UsedByRows result{usedByOrder(group), 0};
  if (!expanded && result.rows.size() > kFoldedRows) {
    // Count the folded rows before the resize, which discards them. Six sources give four rows and
    // folded = 2; exactly four stay whole with folded = 0. As the order is already set, differing
    // and failing sources are the last to be folded away.
    result.folded = static_cast<int64_t>(result.rows.size() - kFoldedRows);
    result.rows.resize(kFoldedRows);
  }
  return result;
}

} // namespace torvik::CardText

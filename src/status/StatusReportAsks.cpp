/*
 * Builds the report on switches, hidden tools and asks, and decides whether an agent's request may
 * be stored. The check resolves the requested server and tool to the status file's own spelling,
 * then returns either those names or one sentence of refusal. The confirmation text is worded from
 * the finished request. Nothing here flips a switch or stores a request; the functions only read
 * their arguments and return text or a verdict.
 */
#include "model/RelativeAge.h"
#include "model/UntrustedText.h"
#include "platform/Numbers.h"
#include "status/StatusReport.h"
#include "status/StatusReportText.h"

#include <algorithm>

namespace torvik::StatusReport {

namespace {

// The switch has no default, so a compiler can warn when a new state lacks its words. The empty
// return covers a value outside the enumerators.
std::string stateWords(AskRecord::State state) {
  switch (state) {
  case AskRecord::State::waiting:
    return "waiting for the user's answer";
  case AskRecord::State::done:
    return "the user said yes; it is done";
  case AskRecord::State::no:
    return "the user said no";
  case AskRecord::State::expired:
    return "ended with no answer after a day; nothing changed";
  }
  return {};
}

// Adds the agent unless a canonically equal name is already there (first appearance wins).
void addOnce(std::vector<std::string>& agents, const std::string& agent) {
  const bool known = std::any_of(agents.begin(), agents.end(), [&agent](const std::string& a) {
    return StatusReportText::sameText(a, agent);
  });
  if (!known) {
    agents.push_back(agent);
  }
}

// One source that is off is enough, even when other agents still have the server on.
bool hasOffSource(const TorvikStatus::Server& server) {
  return std::any_of(server.sources.begin(), server.sources.end(),
                     [](const TorvikStatus::Source& source) { return source.state == "off"; });
}

AskCheck refused(std::string sentence) {
  return AskCheck{AskCheck::Refused{std::move(sentence)}};
}

} // namespace

std::vector<std::string> askLines(const std::optional<std::vector<AskRecord>>& asks, Date now) {
  if (!asks || asks->empty()) {
    return {};
  }
  // Sorting pointers avoids copying the records; they lead into `asks` and are used only within
  // this call.
  std::vector<const AskRecord*> sorted;
  for (const auto& record : *asks) {
    sorted.push_back(&record);
  }
  // Asks made at the same moment keep their file order. The comparison must stay strict, as the
  // sort requires.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const AskRecord* a, const AskRecord* b) { return a->asked > b->asked; });

  // The empty first line separates the list from whatever the caller has written before it.
  std::vector<std::string> lines{"", "Asks to the user (made with torvik_ask), newest first:"};
  // The agent's name, the server and the tool are what the asking agent claimed: each stays on
  // its line, and the whole list is fenced like other text that others wrote.
  std::vector<std::string> body;
  for (const AskRecord* record : sorted) {
    const std::optional<std::string> tool =
        record->tool ? std::optional(oneLine(*record->tool)) : std::nullopt;
    const std::string words = AgentAsk::words(record->action, oneLine(record->server), tool);
    body.push_back("- " + oneLine(record->agent) + " asked to " + words + " (" +
                   RelativeAge::text(record->asked, now) + "): " + stateWords(record->state) +
                   (record->answered ? ", " + RelativeAge::text(*record->answered, now) : std::string()) +
                   ". id " + oneLine(record->id));
  }
  // The list is joined before it is fenced, so one fence encloses all the asks instead of one
  // fence for each.
  const auto fenced =
      UntrustedText::fenced(StatusReportText::joined(body), "", UntrustedText::kAgentRequestLabel);
  lines.insert(lines.end(), fenced.begin(), fenced.end());
  return lines;
}

std::string switchesText(const StatusLoad& load, Date now, const IsRunning& isRunning) {
  auto lead = StatusReportText::lead(load, now, isRunning);
  if (lead.status == nullptr) {
    return StatusReportText::joined(lead.lines);
  }
  const TorvikStatus& status = *lead.status;
  auto& lines = lead.lines;

  std::size_t offServers = 0;
  for (const auto& server : status.servers) {
    if (!hasOffSource(server)) {
      continue;
    }
    // Tests and counts in one step: the heading is written only before the first server that has
    // an off source.
    if (offServers++ == 0) {
      lines.push_back("Turned off (in the agent's own config, so that agent does not start it):");
    }
    std::vector<std::string> offAgents;
    std::vector<std::string> onAgents;
    for (const auto& source : server.sources) {
      // Any state other than "off" counts as on. The two lists drop duplicates separately, so an
      // agent with one source off and another on appears in both halves of the line.
      addOnce(source.state == "off" ? offAgents : onAgents, source.agent);
    }
    lines.push_back(
        "- " + oneLine(server.name) + ": off in " + StatusReportText::joinedNames(offAgents, ", ") +
        (onAgents.empty() ? std::string() : "; on in " + StatusReportText::joinedNames(onAgents, ", ")));
  }
  // With five servers of which two have an off source, the closing line speaks of the other 3.
  // When each listed server has an off source, neither sentence applies and none is written.
  if (offServers == 0) {
    lines.push_back("Every one of the " + StatusReportText::countText(status.servers.size()) +
                    " servers is on in each agent that has it.");
  } else if (status.servers.size() > offServers) {
    lines.push_back("The other " + StatusReportText::countText(status.servers.size() - offServers) +
                    " are on in each agent that has them.");
  }

  bool hiddenStarted = false;
  for (const auto& server : status.servers) {
    if (!server.hiddenTools || server.hiddenTools->empty()) {
      continue;
    }
    if (!hiddenStarted) {
      lines.emplace_back();
      lines.push_back("Tools hidden (in the agent's own settings, so that agent does not see them):");
      hiddenStarted = true;
    }
    // The agents come back spelled as the map's keys, which at() relies on: a normalized spelling
    // could be absent from the map and make it throw.
    for (const auto& agent : StatusReportText::sortedAgents(*server.hiddenTools)) {
      lines.push_back("- " + oneLine(server.name) + " in " + oneLine(agent) + ": " +
                      StatusReportText::joinedNames(server.hiddenTools->at(agent), ", "));
    }
  }

  for (auto& line : askLines(status.asks, now)) {
    lines.push_back(std::move(line));
  }
  lines.emplace_back();
  lines.push_back(
      "You can't switch a server or a tool from here. Only the user turns a server on or off, or hides "
      "a tool, in the torvik app (the switches on the server's card). To suggest one, ask the user "
      "with torvik_ask: nothing changes unless they say yes in torvik.");
  return StatusReportText::joined(lines);
}

// The server is settled first, because the tool is looked up among that server's tools. The
// accepted names are copied from the status unmasked, so they still match it later; only the
// refusal sentences use the oneLine forms.
AskCheck checkAsk(const TorvikStatus& status,
                  std::string_view server,
                  const std::optional<std::string>& tool,
                  AgentAsk::Action action) {
  const TorvikStatus::Server* found = StatusReportText::findServer(status, server);
  if (found == nullptr) {
    return refused(StatusReportText::noServerLine(status, server));
  }
  // The names as the status spells them go into the request; shown, each stays on its line.
  const std::string& name = found->name;
  const std::string shownName = oneLine(name);
  // An empty tool name counts as no tool, both where one is required and where none is allowed.
  const bool toolGiven = tool && !tool->empty();

  if (AgentAsk::needsTool(action)) {
    if (!toolGiven) {
      return refused("Name the tool to " +
                     std::string(action == AgentAsk::Action::hideTool ? "hide" : "show") + " in " +
                     shownName + ".");
    }
    const auto& tools = found->tools;
    // Two passes, the closer match first. If two tools share a normalized key, asking by exact
    // name gets that tool and not merely the first one listed; the looser key is tried only when
    // no name is canonically equal.
    auto match = std::find_if(tools.begin(), tools.end(),
                              [&tool](const std::string& t) { return StatusReportText::sameText(t, *tool); });
    const std::string key = normalized(*tool);
    // A name that shows nothing has no key, and must not match every other such name.
    if (match == tools.end() && !key.empty()) {
      match = std::find_if(tools.begin(), tools.end(),
                           [&key](const std::string& t) { return normalized(t) == key; });
    }
    if (match == tools.end()) {
      return refused(shownName + " has no tool named \"" + oneLine(*tool) +
                     "\". Its tools are listed by torvik_server.");
    }
    const std::string& toolName = *match;
    if (action == AgentAsk::Action::showTool) {
      // Being hidden in a single agent is enough to make a request to show the tool meaningful.
      // Requests to hide a tool skip this test.
      bool hiddenSomewhere = false;
      if (found->hiddenTools) {
        for (const auto& [agent, hidden] : *found->hiddenTools) {
          hiddenSomewhere =
              hiddenSomewhere || std::any_of(hidden.begin(), hidden.end(), [&toolName](const auto& t) {
                return StatusReportText::sameText(t, toolName);
              });
        }
      }
      if (!hiddenSomewhere) {
        return refused(oneLine(toolName) + " is not hidden in any agent, so there is nothing to ask.");
      }
    }
    return AskCheck{AskCheck::Accepted{name, toolName}};
  }

  if (toolGiven) {
    return refused("Leave out the tool to turn the whole server off or on.");
  }
  // Turning on is refused only when both signs of being off are missing: no agent in offIn, and a
  // status other than "turned off". A server that is off in one of three agents can therefore
  // still be asked for.
  if (action == AgentAsk::Action::turnOn && (!found->offIn || found->offIn->empty()) &&
      found->status != "turned off") {
    return refused(shownName + " is already on in every agent that has it.");
  }
  // A server that is off in only some agents passes, since there is still an agent in which it can
  // be turned off.
  if (action == AgentAsk::Action::turnOff && found->status == "turned off") {
    return refused(shownName + " is already off in every agent that has it.");
  }
  return AskCheck{AskCheck::Accepted{name, std::nullopt}};
}

// The same words serve the notice and the sentence suggested to the agent, so both describe the
// request alike. Whether the application runs changes only the extra last line.
std::string askedText(const AgentAsk& ask, bool running) {
  const std::optional<std::string> tool = ask.tool ? std::optional(oneLine(*ask.tool)) : std::nullopt;
  const std::string words = AgentAsk::words(ask.action, oneLine(ask.server), tool);
  std::vector<std::string> lines{
      "Asked. torvik shows the user your request to " + words +
          "; nothing changes unless they say yes in torvik.",
      "Tell the user now, in your own words: \"I asked torvik to " + words + " (" + ask.reason +
          "). Open torvik to say Yes or No.\"",
      "The request ends by itself after one day with no answer. Read the answer later with torvik_switches "
      "(request id " +
          oneLine(ask.id) + ").",
  };
  if (!running) {
    lines.push_back("torvik isn't running right now: the user sees the request once it opens.");
  }
  return StatusReportText::joined(lines);
}

} // namespace torvik::StatusReport

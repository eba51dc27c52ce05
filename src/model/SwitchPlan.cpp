/*
 * Words the question and the reassurance for a planned change to a server. Both functions test the
 * plan in the same order, filter first, then tool edits, then the plain on/off switch, so the two
 * texts speak of the same kind of change.
 */
#include "model/SwitchPlan.h"

#include "model/CardText.h"

#include <algorithm>

namespace torvik {

namespace {

/// Every agent of every change, in change order.
std::vector<std::string> allAgents(const SwitchPlan& plan) {
  std::vector<std::string> agents;
  for (const SwitchChange& change : plan.changes) {
    agents.insert(agents.end(), change.agents.begin(), change.agents.end());
  }
  return agents;
}

/// The tool or the count of tools a tool plan names.
std::string toolLabel(const ToolEdit& tools) {
  // Tools to hide take precedence; the ones to show are used only when none are to be hidden. One
  // tool is named, otherwise the count is given, as in "3 tools".
  const std::vector<std::string>& names = tools.hide.empty() ? tools.show : tools.hide;
  return names.size() == 1 ? names.front() : std::to_string(names.size()) + " tools";
}

} // namespace

std::string SwitchPlan::title() const {
  // Tests whether the plan is about the filter at all; the value inside then tells adding it from
  // removing it.
  if (filter) {
    const std::string agents = CardText::list(allAgents(*this));
    return *filter ? "Let torvik filter " + server + " for " + agents + "?"
                   : "Remove torvik's filter from " + server + " in " + agents + "?";
  }
  if (tools) {
    return tools->hide.empty() ? "Show " + toolLabel(*tools) + " of " + server + " again?"
                               : "Hide " + toolLabel(*tools) + " in " + server + "?";
  }
  const std::vector<std::string> agents = allAgents(*this);
  // One file that several agents read names them all: the switch reaches them and no others.
  const bool named = agents.size() == 1 || (changes.size() == 1 && !agents.empty());
  // Two changes with one agent each read "everywhere", while a single change with two agents names
  // both. A plan without agents also reads "everywhere".
  const std::string where = named ? "in " + CardText::list(agents) : std::string("everywhere");
  return "Turn " + std::string(turnOn ? "on" : "off") + " " + server + " " + where + "?";
}

std::string SwitchPlan::reassuranceText() const {
  if (filter) {
    return *filter
               ? "These agents have no setting for hiding single tools. With the filter, the agent starts "
                 "torvik's small helper, the helper starts " +
                     server +
                     " and leaves out the tools you turn off. Nothing else changes. Remove the filter "
                     "before you delete torvik, or " +
                     server + " stops starting there."
               : server + " starts on its own again. Every tool shows there again.";
  }
  if (!tools) {
    // One change that does not come back as it was is enough for the text with the exception. With
    // no changes the test holds and the plain text is used.
    const bool asItWas = std::all_of(changes.begin(), changes.end(),
                                     [](const SwitchChange& change) { return change.backAsItWas; });
    return asItWas ? "Nothing is deleted. Turning it on puts it back as it was."
                   : "Nothing is deleted. Turning it on puts it back, except as noted below.";
  }
  // The lists to hide are tested before those to show, as in title(), so a plan with both is
  // described as hiding.
  if (tools->hide.size() == 1) {
    return "Nothing is deleted. Your agents just stop seeing it. Show it again with one click.";
  }
  if (tools->hide.size() > 1) {
    return "Nothing is deleted. Your agents just stop seeing them: " + CardText::list(tools->hide) + ".";
  }
  if (tools->show.size() > 1) {
    return "Your agents see them again: " + CardText::list(tools->show) + ".";
  }
  if (tools->show.size() == 1) {
    return "Your agents see it again.";
  }
  return "Your agents see them again.";
}

} // namespace torvik

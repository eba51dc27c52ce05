#pragma once

#include "model/AgentSection.h"

#include <optional>
#include <string>

/// The words that summarize one agent of the Agents tab: the sentence for an agent listed
/// without servers, the short problem text beside its name, and the line under an unfolded
/// section that accounts for the servers the problems filter left out. Pure.
namespace torvik::AgentSections {

/// The registry's sentence for an agent listed although none of its servers is visible; none
/// when the section has servers or the registry has no sentence for the agent.
std::optional<std::string> emptyLine(const AgentSection& section);

/// "2 need you", "Needs access", "Checking…", "1 not checked", "Paused", "In xAI's cloud", … or
/// the empty text.
std::string problemText(const AgentSection& section);

/// "3 more, all fine", "Nothing else here", "All 2 servers answer normally", …
std::string restText(const AgentSection& section);

} // namespace torvik::AgentSections

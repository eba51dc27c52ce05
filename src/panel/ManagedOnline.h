#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// An agent service that keeps its MCP servers on its web page rather than in a file here.
struct ManagedOnlineAgent {
  std::string id;                       ///< stable key of the row and of the user's server names
  std::string name;                     ///< shown
  std::string url;                      ///< the page a click opens
  std::vector<std::string> localAgents; ///< lower-case agent names here that make the row appear
  std::string help;                     ///< tooltip and spoken description

  bool operator==(const ManagedOnlineAgent&) const = default;
};

/// The online services the Agents tab lists when their agent is set up on this computer, and
/// the server names the user typed for them.
namespace ManagedOnline {

/// The fixed table: Grok web, ChatGPT, Cursor cloud, Gemini. Every address is a constant https
/// address.
const std::vector<ManagedOnlineAgent>& all();

/// The rows whose local agent is among the given agent labels (each cut before " · " and " (",
/// trimmed, lower-cased), in table order; empty when not `enabled`.
std::vector<ManagedOnlineAgent> shown(const std::vector<std::string>& localAgents, bool enabled);

/// The names of the user's text: split at commas and line breaks, trimmed of spaces and tabs,
/// empty pieces and repeats (letter case ignored; the first spelling kept) dropped.
std::vector<std::string> names(std::string_view text);

/// The row with the id, if the table has one.
std::optional<ManagedOnlineAgent> agent(std::string_view id);

/// The row's address when it may be opened: an https address with a host; none otherwise.
std::optional<std::string> openableURL(const ManagedOnlineAgent& agent);

} // namespace ManagedOnline

} // namespace torvik

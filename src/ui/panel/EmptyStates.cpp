#include "ui/panel/EmptyStates.h"

#include "ui/panel/ServerRowLook.h"

namespace torvik::EmptyStates {

namespace {

std::optional<EmptyState> nothingMatches(const PanelView& view, const char* detail) {
  if (ServerRowLook::trimSpaces(view.query).empty()) {
    return std::nullopt;
  }
  // The query is repeated as typed, spaces and all.
  const std::string title = "Nothing matches \u201C" + view.query + "\u201D";
  return EmptyState{title, detail, "", title};
}

/// A search whose only matches the needs-you filter leaves out says so, and how to see them: a
/// plain "Nothing matches" would say that the server does not exist.
EmptyState hiddenByTheFilter(const PanelView& view) {
  const int count = view.matchesOutsideFilter;
  const std::string title = "Nothing that needs you matches \u201C" + view.query + "\u201D";
  const std::string detail = count == 1
                                 ? "1 server that matches is hidden by the filter."
                                 : std::to_string(count) + " servers that match are hidden by the filter.";
  return EmptyState{title, detail, "Show all servers", title + ". " + detail};
}

} // namespace

EmptyState servers(const PanelView& view) {
  if (auto matches = nothingMatches(view, "Search looks at server names, agents and tool names.")) {
    return view.matchesOutsideFilter > 0 ? hiddenByTheFilter(view) : *matches;
  }
  if (view.hasGroups && view.anyVisible) {
    if (view.filter == "problems") {
      return {"Nothing needs you", "Every server answered normally.", "Show all servers", ""};
    }
    return {"No servers", "", "", ""};
  }
  if (view.hasGroups) {
    return {"All servers hidden", "Bring them back in Settings > Servers.", "", ""};
  }
  if (view.firstPassDone) {
    return {"No MCP servers found",
            "Configure servers in Claude Code, Claude Desktop, Cursor or another agent.", "", ""};
  }
  return {"Looking for servers\u2026", "torvik is reading your agents' config files.", "", ""};
}

EmptyState agents(const PanelView& view) {
  if (auto matches = nothingMatches(view, "Search looks at agent names and the servers they declare.")) {
    return *matches;
  }
  return {"No agents found", "torvik lists an agent once it finds an MCP server in its config.", "", ""};
}

} // namespace torvik::EmptyStates

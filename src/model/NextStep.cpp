/*
 * Turns a failure reason into one line of advice by matching how the reason begins. The group
 * overload decides whether advice is due, then hands the first issue's reason to the text
 * overload. The rules depend on the exact wording of the reasons, so a reworded reason falls
 * through to a more general rule or to the last line.
 */
#include "model/NextStep.h"

#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::NextStep {

namespace {

// The spaces belong to the separator, so a dash inside a word does not cut the reason.
constexpr std::string_view kDash = " \u2014 ";

} // namespace

std::string line(std::string_view reason, bool remote) {
  // Without a dash, find() gives npos and substr() keeps the whole reason. "Timed out — no reply"
  // is cut to "Timed out".
  const std::string head = Unicode::trimmed(reason.substr(0, reason.find(kDash)));
  const auto starts = [&head](std::string_view prefix) { return head.starts_with(prefix); };

  // Narrow prefixes must stay above the wider ones they share a start with: the three specific
  // "Spawn error: …" rules come before plain "Spawn error", which would otherwise take them all.
  if (starts("Not checked: no command or url in the config") || starts("Spawn error: Missing command")) {
    return "Add a command or url to this entry, or remove it.";
  }
  if (starts("Signed in by the agent")) {
    return "Nothing to do unless the agent fails too: then sign in again there.";
  }
  if (starts("Uses ${")) {
    return "Nothing to do unless the agent fails too: then set the variable where it runs.";
  }
  if (starts("Needs authentication")) {
    return "The token in the config is old or wrong: sign in again in the agent.";
  }
  if (starts("Spawn error: Command not found")) {
    // Looked for in the head only, so the same words after the dash have no effect.
    return head.find("a relative path") != std::string::npos
               ? "Write the full path in the config."
               : "Install it, or write the full path in the config.";
  }
  if (starts("Spawn error: Not executable")) {
    return "Make the file executable, or point the config at the right one.";
  }
  if (starts("Spawn error")) {
    return "Run its command in Terminal to see why.";
  }
  if (starts("Non-zero exit")) {
    // The server's own error follows the dash; the user can read it right above the advice.
    return reason.find(kDash) != std::string_view::npos
               ? "Read its error above: usually a missing key or package."
               : "Run its command in Terminal to see why: usually a missing key or package.";
  }
  if (starts("Exited after start")) {
    return "Run its command in Terminal to see why it quits.";
  }
  if (starts("Timed out")) {
    return remote ? "Check again. If it stays slow, see whether the server is up."
                  : "Check again. If it stays slow, run its command in Terminal.";
  }
  if (starts("Handshake rejected")) {
    return "Read its error above: often the server needs an update.";
  }
  if (starts("Invalid URL")) {
    return "Fix the address in the config.";
  }
  if (starts("Protocol error")) {
    return "Check that this really is an MCP server, and update it if it is.";
  }
  if (starts("No response from server")) {
    return remote ? "Check the address, and that the server is up."
                  : "Run its command in Terminal to see whether it starts.";
  }
  if (starts("Header helper")) {
    return "Run the config's headersHelper in Terminal to see why it fails.";
  }
  // Must precede the general "HTTP " rule: "HTTP 503" is put down to the server, while "HTTP 404"
  // goes on to the advice about the address.
  if (starts("HTTP 5")) {
    return "The trouble is on the server's side: check again later.";
  }
  if (starts("HTTP ")) {
    return "Check the address in the config.";
  }
  // A reason that no rule knows still gets advice, so this overload never returns an empty text.
  return remote ? "Check the address, and that the server is up." : "Run its command in Terminal to see why.";
}

std::optional<std::string> line(const ServerGroup& group) {
  switch (group.state) {
  case HealthState::degraded:
  case HealthState::broken: {
    // A failing state can come without issues; front() below needs at least one.
    if (group.issues.empty()) {
      return std::nullopt;
    }
    // One http or sse source is enough to make the whole group count as remote, even if its other
    // sources are stdio.
    const bool remote =
        std::any_of(group.sources.begin(), group.sources.end(), [](const GroupSource& source) {
          return source.transport == TransportKind::http || source.transport == TransportKind::sse;
        });
    return line(group.issues.front().reason, remote);
  }
  case HealthState::healthy:
    // Session drops silence the comparison hint, in step with HealthMark::word(), which also names
    // the drop before the difference.
    if (group.sessionDrops.empty() && group.differsNeedsAttention()) {
      return "Compare the setups, then fix the odd one or Mark as intended.";
    }
    return std::nullopt;
  case HealthState::unknown:
  case HealthState::selfManaged:
  case HealthState::paused:
  case HealthState::needsApp:
  case HealthState::off:
    break;
  }
  return std::nullopt;
}

} // namespace torvik::NextStep

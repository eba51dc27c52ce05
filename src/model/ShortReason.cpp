/*
 * Turns a group's state or a failure text into one short line. For degraded and broken groups,
 * line() hands the first issue's reason to from(), which tests fixed prefixes in order and falls
 * back to clip() on the full text. Other states get their wording from the group's session drops,
 * differing setups, sources or needed app, or no line at all. The functions keep no state between
 * calls.
 */
#include "model/ShortReason.h"

#include "masking/SecretMask.h"
#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "platform/Text.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::ShortReason {

namespace {

constexpr std::string_view kDash = " \u2014 ";
constexpr std::string_view kEllipsis = "\u2026";

// The result points into the characters of `text`, which must outlive it. A text without the
// suffix comes back unchanged.
std::string_view withoutSuffix(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix) ? text.substr(0, text.size() - suffix.size()) : text;
}

// Line breaks as the platform's line splitting knows them: LF, VT, FF, CR (CR LF is one break),
// NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR. Returns the break's length at `at`, or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '\r') {
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  }
  if (c == '\n' || c == '\v' || c == '\f') {
    return 1;
  }
  const std::string_view rest = text.substr(at);
  // The lengths are those of the UTF-8 encodings: NEL takes two bytes, the two separators three
  // each.
  if (rest.starts_with("\u0085")) {
    return 2;
  }
  if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
    return 3;
  }
  return 0;
}

std::string_view firstLine(std::string_view text) {
  std::size_t begin = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t breakLength = lineBreakAt(text, at);
    if (breakLength == 0) {
      // Moving on by single bytes cannot find a false break inside a longer character, because
      // UTF-8 continuation bytes differ from every lead byte tested for.
      ++at;
      continue;
    }
    // A break right at `begin` ends an empty line, which is skipped: "\n\nabc\ndef" gives "abc".
    if (at > begin) {
      return text.substr(begin, at - begin);
    }
    at += breakLength;
    begin = at;
  }
  return begin < text.size() ? text.substr(begin) : text;
}

std::string_view trimmedTrailingSpaces(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The run of number characters (grapheme clusters whose first code point is a number) at the
// start of the text.
std::string_view leadingNumbers(std::string_view text) {
  const auto boundaries = Unicode::graphemeBoundaries(text);
  std::size_t end = 0;
  // Neighbouring boundaries enclose one cluster, so the loop starts at the second. "503 Busy"
  // gives "503"; a text that starts with anything but a number gives an empty view.
  for (std::size_t i = 1; i < boundaries.size(); ++i) {
    const auto points =
        Unicode::codePoints(text.substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    if (points.empty() || !Unicode::isNumber(points.front())) {
      break;
    }
    end = boundaries[i];
  }
  return text.substr(0, end);
}

std::optional<std::string> spawnError(std::string_view rest) {
  if (rest.starts_with("Command not found")) {
    return "Could not start: command not found";
  }
  if (rest.starts_with("Not executable")) {
    return "Could not start: not executable";
  }
  if (rest.starts_with("Missing command")) {
    return "Could not start: no command set";
  }
  // The limit covers the added words too: "Could not start: " takes 17 of the 60 characters. Every
  // path of this function returns a value, which from() relies on when it dereferences the result.
  return clip("Could not start: " + std::string(rest));
}

std::vector<std::string> displayLabels(const std::vector<std::string>& labels, bool dropRepeats) {
  std::vector<std::string> shown;
  for (const auto& label : labels) {
    std::string display = AgentBadge::displayLabel(label);
    // Repeats are judged by the display form, so two different labels shown alike count once. The
    // first-seen order is kept.
    if (dropRepeats && std::find(shown.begin(), shown.end(), display) != shown.end()) {
      continue;
    }
    shown.push_back(std::move(display));
  }
  return shown;
}

} // namespace

std::optional<std::string> line(const ServerGroup& group) {
  switch (group.state) {
  case HealthState::unknown:
  case HealthState::selfManaged:
  case HealthState::off:
    return std::nullopt;
  case HealthState::healthy:
    // Only one line fits, so lost sessions come before differing setups, and those before the note
    // about agents where the server is off.
    if (!group.sessionDrops.empty()) {
      return sessionDropLine(group.sessionDrops);
    }
    if (group.differsNeedsAttention()) {
      return differs(group.differs);
    }
    return offNote(group);
  case HealthState::degraded:
    // Only the first issue is worded, so the order of the issues decides what is shown. Without
    // issues a generic word stands in.
    return group.issues.empty() ? "Slow" : from(group.issues.front().reason, HealthState::degraded);
  case HealthState::broken:
    return group.issues.empty() ? "Broken" : from(group.issues.front().reason, HealthState::broken);
  case HealthState::paused: {
    const bool awaitsFile = std::any_of(group.sources.begin(), group.sources.end(),
                                        [](const GroupSource& source) { return source.awaitingFileOK; });
    // A pause set by the user on any source silences the hint, even when another source still
    // waits for its file.
    if (!awaitsFile || group.isPausedByUser()) {
      return std::nullopt;
    }
    return "Found by the scan: Allow this file to check it";
  }
  case HealthState::needsApp:
    return group.needsAppName ? "Needs " + *group.needsAppName + " open" : "Needs its app open";
  }
  return std::nullopt;
}

std::string from(std::string_view reason, HealthState state) {
  // Prefixes are matched against the part before the first dash; without one, find returns npos
  // and the whole text is taken. `head` owns the characters that the views below point into, so it
  // has to live until the return.
  const std::string head = Unicode::trimmed(reason.substr(0, reason.find(kDash)));
  const std::string_view view = head;
  const auto after = [&view](std::string_view prefix) -> std::optional<std::string_view> {
    if (!view.starts_with(prefix)) {
      return std::nullopt;
    }
    return view.substr(prefix.size());
  };

  if (view.starts_with("Needs authentication")) {
    return "Needs sign-in";
  }
  if (view.starts_with("Signed in by the agent")) {
    return "Signed in by the agent";
  }
  if (view.starts_with("Uses ${")) {
    // For "Uses ${KEY} here" the brace is at 10, so 6 characters from position 5 give "${KEY}".
    // Without a closing brace the text falls through to the clipped reason at the end.
    if (const auto close = view.find('}'); close != std::string_view::npos) {
      constexpr std::size_t kDollar = 5; // "Uses " comes before the "$"
      return clip("Not checked: uses " + std::string(view.substr(kDollar, close + 1 - kDollar)));
    }
  }
  if (const auto rest = after("Spawn error: ")) {
    return *spawnError(*rest);
  }
  if (const auto rest = after("Timed out after ")) {
    // The unit has to go before the ".0" can be at the end: "30.0s" becomes "30.0", then "30",
    // while "2.5s" stays "2.5".
    const std::string_view seconds = withoutSuffix(withoutSuffix(*rest, "s"), ".0");
    return (state == HealthState::degraded ? "Slow: no answer in " : "No answer in ") + std::string(seconds) +
           " s";
  }
  if (const auto rest = after("Non-zero exit (")) {
    return "Quit on start (exit " + std::string(withoutSuffix(*rest, ")")) + ")";
  }
  if (const auto rest = after("Exited after start (")) {
    return "Quit after starting (exit " + std::string(withoutSuffix(*rest, ")")) + ")";
  }
  if (view.starts_with("Handshake rejected")) {
    return "Refused the handshake";
  }
  if (view.starts_with("Invalid URL")) {
    return "Bad address in config";
  }
  if (view.starts_with("Protocol error")) {
    return "Unexpected reply";
  }
  if (view.starts_with("No response from server")) {
    return "No response";
  }
  if (const auto rest = after("HTTP ")) {
    const std::string_view status = leadingNumbers(*rest);
    // A text such as "HTTP failure" has no status number and goes on to the clipped reason.
    if (!status.empty()) {
      return "Server error (HTTP " + std::string(status) + ")";
    }
  }
  // Clips the full reason, not `head`, so an unknown text keeps what follows its dash as far as
  // the limit allows.
  return clip(reason);
}

std::string sessionDropLine(const std::vector<SessionDrop>& drops) {
  const std::size_t count = drops.size();
  return "Lost in " + std::to_string(count) + " open Claude Code session" + (count == 1 ? "" : "s") +
         ": run /mcp there";
}

std::string differs(const std::vector<DiffNote>& notes) {
  std::vector<std::string> labels;
  for (const auto& note : notes) {
    labels.push_back(note.label);
  }
  const auto shown = displayLabels(labels, false);
  switch (shown.size()) {
  case 0:
    return "Set up the same everywhere";
  case 1:
    return "Set up differently in " + shown[0];
  case 2:
    return "Set up differently in " + shown[0] + " and " + shown[1];
  default:
    return "Set up differently in " + std::to_string(shown.size()) + " agents";
  }
}

std::optional<std::string> offNote(const ServerGroup& group) {
  if (group.state == HealthState::off) {
    return std::nullopt;
  }
  const auto shown = displayLabels(group.offLabels(), true);
  if (shown.empty()) {
    return std::nullopt;
  }
  // Up to two agents are named; from three on only their number is given, which keeps the line
  // short.
  if (shown.size() <= 2) {
    return clip("Off in " + CardText::list(shown));
  }
  return "Off in " + std::to_string(shown.size()) + " agents";
}

std::string clip(std::string_view text) {
  const std::string_view line = Text::trimSpacesAndTabs(firstLine(text));
  // Counts user-perceived characters rather than bytes, so accented letters and emoji do not use
  // up the limit early. A line of exactly 60 is kept whole.
  if (Unicode::graphemeCount(line) <= kClipLength) {
    return std::string(line);
  }
  // Reasons come masked: a mask the limit falls in is left out whole.
  const std::string kept = SecretMask::cut(line, kClipLength);
  // The cut can end on a space, which would leave a gap before the ellipsis.
  return std::string(trimmedTrailingSpaces(kept)) + std::string(kEllipsis);
}

} // namespace torvik::ShortReason

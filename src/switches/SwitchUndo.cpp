// The opposite of a server switch step and of the tool filter, and what they may leave different.
#include "switches/SwitchUndo.h"

#include "discovery/ServerSwitch.h"
#include "formats/MCPServersTOML.h"
#include "switches/ConfigLines.h"
#include "switches/JSONSpanEditor.h"
#include "switches/ServerSwitchCheck.h"
#include "switches/ServerSwitchEdits.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolFilter.h"
#include "switches/YAMLSwitch.h"

namespace torvik::SwitchUndo {

namespace {

using Kind = SwitchMechanism::Kind;

template <class E> std::optional<std::string> textOf(Expected<std::string, E> edited) {
  return edited ? std::optional<std::string>(std::move(*edited)) : std::nullopt;
}

/// The entry's opposite step on the text; nothing when it is refused.
std::optional<std::string>
opposite(std::string_view text, const SwitchMechanism& mechanism, std::string_view server, bool turnOn) {
  switch (mechanism.kind()) {
  case Kind::toml:
    return textOf(TOMLSwitch::setEnabled(turnOn, server, text));
  case Kind::yaml:
    return textOf(YAMLSwitch::setEnabled(turnOn, server, mechanism.section(), text));
  case Kind::claudeDeny:
    return textOf(ServerSwitch::claudeDeny(text, server, turnOn));
  case Kind::openCode:
    return textOf(ServerSwitch::openCode(text, server, turnOn));
  case Kind::jsonDisabled:
    return textOf(ServerSwitch::jsonDisabled(text, server, turnOn));
  case Kind::park:
    return textOf(ServerSwitch::park(text, server, turnOn, mechanism.key()));
  case Kind::parkOutside:
    break;
  }
  return std::nullopt;
}

/// The text an `enabled` switch and its opposite leave: the step's one changed line written with
/// the word of the state before, or the line "off" added saying true.
std::optional<std::string> enabledBack(std::string_view before,
                                       std::string_view after,
                                       bool turnOn,
                                       char separator,
                                       ConfigLines::CommentStripper strip) {
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(before, after);
  if (changed.removed == 1 && changed.added == 1) {
    std::vector<std::string> lines = ConfigLines::split(before);
    lines[changed.prefix] =
        ConfigLines::replacingValue(lines[changed.prefix], separator, turnOn ? "false" : "true", strip);
    return ConfigLines::join(lines);
  }
  if (changed.removed == 0 && changed.added == 1 && !turnOn) {
    std::vector<std::string> lines = ConfigLines::split(after);
    lines[changed.prefix] = ConfigLines::replacingValue(lines[changed.prefix], separator, "true", strip);
    return ConfigLines::join(lines);
  }
  return std::nullopt;
}

std::optional<std::string>
withMember(std::string_view text, const JSONSpanEditor::Path& path, std::string_view key, bool value) {
  return textOf(JSONSpanEditor::setMember(text, path, key, value ? "true" : "false"));
}

/// OpenCode's entry as the round trip leaves it: each flag it had reads the state it was in (on
/// when the step turned it off), and the flag "off" added for its layout reads on.
std::optional<std::string> openCodeBack(std::string_view before, std::string_view server, bool turnOn) {
  const std::optional<JSONSpanEditor::Path> path = ServerSwitch::openCodePath(before, server);
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(before);
  const JSONSpan* entry = path && root ? root->value(*path) : nullptr;
  if (entry == nullptr) {
    return std::nullopt;
  }
  const bool hasEnabled = entry->member("enabled") != nullptr;
  const bool hasDisabled = entry->member("disabled") != nullptr;
  const bool added = !hasEnabled && !hasDisabled && !turnOn;
  std::optional<std::string> expected(before);
  if (hasEnabled || (added && path->size() == 2)) {
    expected = withMember(*expected, *path, "enabled", !turnOn);
  }
  if (expected && (hasDisabled || (added && path->size() == 3))) {
    expected = withMember(*expected, *path, "disabled", turnOn);
  }
  return expected;
}

bool sameJSON(std::string_view a, std::string_view b) {
  const std::optional<nlohmann::json> left = ServerSwitch::jsonObject(a);
  return left && left == ServerSwitch::jsonObject(b);
}

/// True when `back`, the step's opposite run on `after`, differs from `before` only as the
/// mechanism documents.
bool documented(std::string_view before,
                std::string_view after,
                std::string_view back,
                const SwitchMechanism& mechanism,
                std::string_view server,
                bool turnOn) {
  switch (mechanism.kind()) {
  case Kind::toml:
    return back == enabledBack(before, after, turnOn, '=', MCPServersTOML::stripComment);
  case Kind::yaml:
    return back == enabledBack(before, after, turnOn, ':', YAMLSwitch::stripComment);
  case Kind::jsonDisabled:
    return back == withMember(before, {"mcpServers", std::string(server)}, "disabled", turnOn);
  case Kind::openCode:
    return back == openCodeBack(before, server, turnOn);
  case Kind::claudeDeny:
    if (!turnOn) {
      return back == textOf(JSONSpanEditor::setMember(before, {}, "deniedMcpServers", "[]"));
    }
    // The server comes back on the list as one element at its end.
    return ServerSwitch::verify(after, back, mechanism, server, false, std::nullopt) &&
           ServerSwitch::deniedNames(back) == ServerSwitch::deniedNames(before);
  case Kind::park:
    return sameJSON(before, back);
  case Kind::parkOutside:
    break;
  }
  return false;
}

} // namespace

std::optional<std::string>
switched(std::string_view text, const SwitchMechanism& mechanism, std::string_view server, bool turnOn) {
  return opposite(text, mechanism, server, turnOn);
}

EditRefusal notUndone(std::string_view before, std::string_view after, std::string_view key) {
  return refusalAt(EditRefusal::Kind::notUndone, key, ConfigLines::changedLines(before, after).prefix);
}

std::optional<EditRefusal> serverStep(std::string_view before,
                                      std::string_view after,
                                      const SwitchMechanism& mechanism,
                                      std::string_view server,
                                      bool turnOn) {
  if (before == after || mechanism.kind() == Kind::parkOutside) {
    // Nothing to undo; an entry parked outside its file is checked where it is parked.
    return std::nullopt;
  }
  const std::optional<std::string> back = opposite(after, mechanism, server, !turnOn);
  if (back && (*back == before || documented(before, after, *back, mechanism, server, turnOn))) {
    return std::nullopt;
  }
  return notUndone(before, after, server);
}

std::optional<EditRefusal> filterStep(std::string_view before,
                                      std::string_view after,
                                      std::string_view key,
                                      std::string_view server,
                                      bool setUp) {
  if (before == after) {
    return std::nullopt;
  }
  // Set up, the filter comes off again; taken away, it goes back in front with the command line
  // the entry had.
  const auto launch = ToolFilter::launch(before, key, server);
  if (!launch) {
    return notUndone(before, after, server);
  }
  const ToolFilter::Edit back =
      setUp ? ToolFilter::unwrapped(after, key, server)
            : ToolFilter::setting(after, key, server, launch->command, launch->arguments);
  if (back && (*back == before || *back == textOf(ToolFilter::setting(before, key, server, launch->command,
                                                                      launch->arguments)))) {
    return std::nullopt;
  }
  return notUndone(before, after, server);
}

} // namespace torvik::SwitchUndo

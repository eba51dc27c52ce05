#pragma once

#include "discovery/ServerSwitch.h"
#include "platform/Expected.h"
#include "switches/EditRefusal.h"
#include "switches/JSONSpanEditor.h"

#include <optional>
#include <string>
#include <string_view>

/// The text edits that turn one server entry of a JSON agent config off and on, each leaving
/// every other character of the file as it was. The reading side (which mechanism an agent uses,
/// the deny list, the JSON reader) is discovery's ServerSwitch; the checks of an edit are in
/// ServerSwitchCheck.h.
namespace torvik::ServerSwitch {

/// Why an edit was not made.
struct SwitchError {
  enum class Kind : unsigned char {
    cannotEdit,     ///< the text does not have the shape the edit needs (`refusal` may say why)
    failedCheck,    ///< the edited text did not verify (`refusal` may say why)
    spanEditor,     ///< the span editor refused a step (`editor` says why)
    unreadSettings, ///< Claude Code's settings have comments or trailing commas, so it ignores them
    unreadField,    ///< a field of Claude Code's settings is not of the shape it reads (`field`)
    unreadList,     ///< after the edit, the list (`field.name`) would not read the server as asked
    refused         ///< the switch would not hold as asked; `reason` says why
  };
  Kind kind = Kind::cannotEdit;
  JSONSpanEditor::EditError editor;
  UnreadField field;
  std::optional<EditRefusal> refusal; ///< what the editor or the check met, and where
  std::string reason; ///< of `refused`: the words that follow the agent's name in the problem line

  static SwitchError cannotEdit() { return {Kind::cannotEdit, {}, {}, {}, {}}; }
  static SwitchError refused(EditRefusal refusal) {
    return {Kind::cannotEdit, {}, {}, std::move(refusal), {}};
  }
  static SwitchError failedCheck(std::optional<EditRefusal> refusal = std::nullopt) {
    return {Kind::failedCheck, {}, {}, std::move(refusal), {}};
  }
  static SwitchError unreadSettings() { return {Kind::unreadSettings, {}, {}, {}, {}}; }
  static SwitchError unreadField(UnreadField field) {
    return {Kind::unreadField, {}, std::move(field), {}, {}};
  }
  static SwitchError unreadList(std::string list) {
    return {Kind::unreadList, {}, {std::move(list), {}}, {}, {}};
  }
  static SwitchError spanEditor(JSONSpanEditor::EditError error) {
    return {Kind::spanEditor, std::move(error), {}, {}, {}};
  }
  static SwitchError refusedFor(std::string why) { return {Kind::refused, {}, {}, {}, std::move(why)}; }
  bool operator==(const SwitchError&) const = default;
};

/// The new text, or why there is none.
using Edit = Expected<std::string, SwitchError>;

/// Why there is no object at `path` to edit in `text` (`root` its parse): the text does not read
/// as JSON with an object at the top, a key on the way is not there, or its value is no object
/// (named, with its line).
Unexpected<SwitchError>
noObjectAt(std::string_view text, const std::optional<JSONSpan>& root, const JSONSpanEditor::Path& path);

/// The exact source text of the object at [key][server], comments and layout inside it kept;
/// nothing when the text does not parse or the value is not an object.
std::optional<std::string> entryText(std::string_view text, std::string_view server, std::string_view key);

/// Where OpenCode declares the server: ["mcp", "servers", server] (the newer layout) or
/// ["mcp", server] (the older one), whichever leads to an object first; nothing otherwise.
std::optional<JSONSpanEditor::Path> openCodePath(std::string_view text, std::string_view server);

/// Claude Code's user settings: turning off adds {"serverName": server} to "deniedMcpServers"
/// (created when missing), turning on removes every element that Claude Code reads as naming the
/// server (`deniedName`), leaving the elements it skips as they are. A file that Claude Code
/// ignores is refused, since a deny list there would turn nothing off: one with comments or
/// trailing commas (`unreadSettings`) or with a field it does not read (`unreadField`), as is a
/// "deniedMcpServers" that is not a list when turning off.
Edit claudeDeny(std::string_view text, std::string_view server, bool turnOn);

/// OpenCode: flips the entry's "enabled" and "disabled" members, or adds the one its layout uses.
Edit openCode(std::string_view text, std::string_view server, bool turnOn);

/// Cline: sets the entry's "disabled" member under "mcpServers".
Edit jsonDisabled(std::string_view text, std::string_view server, bool turnOn);

/// Moves the entry between the object under `key` and the sibling object "_torvik_disabled" of
/// the same file; turning on removes "_torvik_disabled" once it is empty. `key` is the object the
/// agent keeps its servers in ("mcpServers", or "servers" for VS Code), so an entry comes back
/// where the agent reads it.
Edit park(std::string_view text, std::string_view server, bool turnOn, std::string_view key = "mcpServers");

/// The key of the in-file off store.
inline constexpr std::string_view kParkedKey = "_torvik_disabled";

} // namespace torvik::ServerSwitch

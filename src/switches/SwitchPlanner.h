#pragma once

#include "discovery/ServerSwitch.h"
#include "discovery/SwitchMechanism.h"
#include "masking/KnownSet.h"
#include "model/ServerConfig.h"
#include "model/SwitchPlan.h"
#include "switches/EditRefusal.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Turns a request to switch one server off or on into a previewable plan: one whole-file edit
/// per config file, each checked before it is offered, with the parked-store hand-offs that go
/// with it. Writes nothing; every failure ends up inside the plan.
namespace torvik::SwitchPlanner {

/// A file's whole text read as UTF-8; nothing when it is missing or cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
/// Whether an agent's own desktop app runs (by agent label); it only changes the wording.
using RunningCheck = std::function<bool(std::string_view agent)>;

/// The plan that turns the server on (or off) in every given config that is off (or on), in the
/// given order. `claudeSettingsPath` is the file holding Claude Code's deny list; `parkedDirectory`
/// the parked store's folder. The preview is masked with `computer`'s values too, and shows the
/// server's `tools` as they are (see plainDiff).
SwitchPlan plan(const std::string& server,
                const std::vector<ServerConfig>& configs,
                bool turnOn,
                const std::string& claudeSettingsPath,
                const RunningCheck& running,
                const std::filesystem::path& parkedDirectory,
                const FileReader& read,
                const SecretMask::KnownSet* computer = nullptr,
                const std::vector<std::string>& tools = {});

/// One sentence on what happens to the entry.
std::string what(const SwitchMechanism& mechanism, bool turnOn);

/// One phrase on when the agent (by registry label) notices, with the state word to show.
std::string when(std::string_view agent, std::string_view word, bool running);

/// Whether the agent's desktop app runs, judged from the executables of the running processes:
/// Linux stands in program file names for the app identities ("cursor" for Cursor, "code" for
/// VS Code, "windsurf" for Windsurf, "claude-desktop" for Claude Desktop). Other agents never
/// count as running.
bool isRunning(std::string_view agent, const std::vector<std::string>& executables);

/// The preview lines of an edit: the changed lines between the common leading and trailing runs,
/// blank ones dropped, removed ones ("- ") before added ones ("+ "), at most 10, each indented as in
/// its file less the indentation all of them share (in spaces, a tab to the next fourth column) and
/// without white space at its end. Secrets
/// are masked by their shape and wherever a `known` value (the secrets of the entries the edit is
/// for, `SecretMask::knownSecrets`) or one of the `computer`'s stands: a line may hold a neighbour
/// entry's values too (a file of one line holds them all). The `names` (of the server's tools, and
/// the rules that hide them: `ToolSwitch::namesAndRules`) show as they are, though a token's shape
/// is common in them, unless a known value stands in one.
std::vector<std::string> plainDiff(const std::optional<std::string>& before,
                                   std::string_view after,
                                   const std::vector<std::string>& known,
                                   const SecretMask::KnownSet* computer = nullptr,
                                   const std::vector<std::string>& names = {});

/// The plain file reader: the whole file as UTF-8 text, links followed; nothing when it is
/// missing, unreadable or not UTF-8.
std::optional<std::string> readText(const std::string& path);

/// True when nothing is at the path, links followed: a file deleted, or never made.
bool isMissing(const std::string& path);

/// Why a file the reader gave no text of is left alone: it is missing, or it could not be read.
EditRefusal unreadRefusal(const std::string& path);

/// The problem line of a file left alone, naming the agent by its display label, and then what
/// the editor or the check met and where, when it says.
std::string cannotChangeProblem(std::string_view displayLabel,
                                const std::optional<EditRefusal>& refusal = std::nullopt);

/// The problem line of Claude Code's settings file left alone because Claude Code ignores it: it
/// has comments or trailing commas, so a deny rule there would change nothing.
std::string unreadSettingsProblem(std::string_view displayLabel);

/// The problem line of Claude Code's settings file left alone because one of its fields is not of
/// the shape Claude Code reads there, naming the field: a deny rule there would change nothing.
std::string unreadFieldProblem(std::string_view displayLabel, const ServerSwitch::UnreadField& field);

/// The problem line of a settings file left alone because its list, once changed, would not read
/// the server as asked.
std::string
unreadListProblem(std::string_view displayLabel, std::string_view list, std::string_view server, bool turnOn);

} // namespace torvik::SwitchPlanner

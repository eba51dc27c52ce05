#pragma once

#include "platform/Executor.h"
#include "platform/Loop.h"
#include "platform/Signal.h"
#include "settings/AgentHost.h"
#include "settings/ConnectSnippets.h"
#include "settings/ConnectStatuses.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

class Clipboard;
class SettingsEngine;

/// The Connect tab: how to add torvik-mcp to each agent, whether each agent's config already
/// holds the `torvik` entry, and the copy buttons with their marks. torvik never edits an
/// agent's config for this. Main thread; the agents' files are read off it.
class ConnectPane {
public:
  struct Services {
    Loop& loop;
    Executor& executor;
    AgentLookup lookup;
    std::string helperPath; ///< the torvik-mcp beside the running torvik
    Clipboard& clipboard;
    SettingsEngine* engine = nullptr; ///< for the status file's last error
    /// Whether a path lies in a temporary place that is gone after a restart.
    std::function<bool(const std::string& path)> isTemporaryPlace;
  };

  /// How long a copy button shows its mark.
  static constexpr std::chrono::milliseconds kRowMark{1600};
  static constexpr std::chrono::milliseconds kClaudeMark{2000};
  /// The copy id of the Claude button.
  static constexpr std::string_view kClaudeID = "claude";

  static constexpr std::string_view kTitle = "Connect your agents";
  static constexpr std::string_view kText = "Let your agents read what needs attention. Add torvik as an MCP "
                                            "server, then say \u201Ccheck my torvik\u201D.";
  static constexpr std::string_view kClaudeTitle = "Let Claude set it up";
  static constexpr std::string_view kClaudeText = "Paste it into Claude Code. It finds your agents\u2019 "
                                                  "configs and, one file at a time, backs each one up, adds "
                                                  "torvik where it\u2019s missing and checks the file still "
                                                  "reads. The backups sit next to each config and hold "
                                                  "the same keys: delete them once all is well.";
  static constexpr std::string_view kClaudeButton = "Copy for Claude";
  static constexpr std::string_view kClaudeHelp =
      "Copy a prompt for Claude Code that connects torvik to every agent on this computer";
  static constexpr std::string_view kCopied = "Copied";
  static constexpr std::string_view kTemporaryTitle = "Install torvik";
  static constexpr std::string_view kTemporaryText =
      "torvik is running from a temporary copy. Install it and open it from there, so Open at Login and your "
      "agents\u2019 connection keep working.";
  static constexpr std::string_view kListTitle = "Your agents, or copy the line for one";
  static constexpr std::string_view kFooter = "torvik doesn\u2019t add itself to your agents\u2019 configs: "
                                              "you do. The server only reads torvik\u2019s own "
                                              "status file.";
  static constexpr std::string_view kHelperLabel = "Helper";
  static constexpr std::string_view kHelperMissing = "Missing from this copy of torvik";
  static constexpr std::string_view kStatusFileLabel = "Status file";
  static constexpr std::string_view kStatusFileHelp =
      "The helper answers from this file. torvik updates it after every check.";
  static constexpr std::string_view kOpenFile = "Open File";

  /// One agent of AgentHost's table.
  struct AgentRow {
    std::string id;
    std::string name;
    std::optional<AgentHost::Status> status; ///< none until the first read landed: a spinner
    std::string statusWord;                  ///< empty without a status
    std::string statusHelp;                  ///< the tooltip of "Turned off"
    bool dimmed = false;                     ///< not on this computer
    std::string copyHelp;                    ///< the copy button's tooltip
    std::string copyLabel;                   ///< its spoken label; "Copied" while it shows its mark
    bool copied = false;                     ///< the button shows its mark
    bool operator==(const AgentRow&) const = default;
  };
  /// One target without a status (Cline, yul, other agents).
  struct TargetRow {
    std::string name;
    std::string badgeLabel;
    std::string word; ///< "JSON", "In yul's MCP settings"
    std::string copyHelp;
    std::string copyLabel; ///< "Copied" while it shows its mark
    bool copied = false;
    bool operator==(const TargetRow&) const = default;
  };

  explicit ConnectPane(Services services);
  ~ConnectPane();
  ConnectPane(const ConnectPane&) = delete;
  ConnectPane& operator=(const ConnectPane&) = delete;

  /// Reads the agents' states again, keeping the ones shown until the read lands: when a window
  /// of torvik comes forward (the user may be back from editing a config).
  void refresh();
  /// The pane came on screen (its tab was chosen): it starts without states, so every row shows
  /// its spinner until the read it starts has landed.
  void appear();

  std::vector<AgentRow> agentRows() const;
  std::vector<TargetRow> targetRows() const;
  /// The targets that AgentHost's table does not hold, in table order.
  static std::vector<ConnectSnippets::Target> otherTargets();

  const std::string& helperPath() const { return m_services.helperPath; }
  /// A file at the helper's path that the user may execute.
  bool helperIsThere() const;
  /// torvik runs from a temporary place: the install section is shown.
  bool runsFromTemporaryCopy() const;
  std::string statusFilePath() const;
  /// The line under the status file while its last write failed.
  std::optional<std::string> statusFileErrorLine() const;
  /// "Could not save it: <error>. Your agents see the last results it saved."
  static std::string statusFileErrorText(std::string_view error);

  /// The copy button that shows its mark: an AgentHost id, a target name or kClaudeID.
  const std::optional<std::string>& copiedID() const { return m_copiedID; }
  void copyClaudePrompt();
  void copyAgent(const std::string& id);
  void copyTarget(const std::string& name);
  bool claudeCopied() const { return m_copiedID == kClaudeID; }

  /// Told when the states, the copy mark or the status file's error changed.
  Signal<>& changed() { return m_changed; }

private:
  void copy(const std::string& text, const std::string& id, std::chrono::milliseconds mark);

  Services m_services;
  ConnectStatuses m_statuses;
  std::optional<std::string> m_copiedID;
  std::optional<Loop::TimerId> m_markTimer;
  uint64_t m_statusesConnection = 0;
  uint64_t m_engineConnection = 0;
  Signal<> m_changed;
};

} // namespace torvik

#pragma once

#include "platform/Paths.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvik {

/// An agent whose config file can take torvik-mcp as a stdio server named `torvik`: where that
/// file lives, how to tell the agent is on this computer, whether the file already holds the
/// entry, and the text that adds it. Only agents that start local servers from a config file.
struct AgentHost {
  enum class JSONStyle { standard, vscode, opencode };
  enum class YAMLStyle { goose, hermes };

  /// A JSON file (comments and trailing commas tolerated) whose servers are the members of the
  /// top-level object `top`.
  struct JSON {
    std::string top;
    JSONStyle style = JSONStyle::standard;
    bool operator==(const JSON&) const = default;
  };
  /// A TOML file with one [mcp_servers.<name>] table per server; `enabled` says whether the
  /// paste text carries "enabled = true".
  struct TOML {
    bool enabled = false;
    bool operator==(const TOML&) const = default;
  };
  /// A YAML file whose servers are the entries of the top-level key `section`.
  struct YAML {
    std::string section;
    YAMLStyle style = YAMLStyle::goose;
    bool operator==(const YAML&) const = default;
  };
  /// Claude Code's own file: servers are added with its command-line tool, never by editing.
  struct ClaudeCode {
    bool operator==(const ClaudeCode&) const = default;
  };
  using Format = std::variant<JSON, TOML, YAML, ClaudeCode>;

  /// One sign that the agent is installed here.
  struct Marker {
    enum class Kind {
      homePath,     ///< a file or folder under the home folder (written as the agent's docs give it)
      absolutePath, ///< a file or folder anywhere, such as an install folder
      command,      ///< an executable of that name on the search path
      desktopEntry, ///< "<value>.desktop" in one of the desktop's application folders
    };
    Kind kind;
    std::string value;
    bool operator==(const Marker&) const = default;
  };

  /// Whether the config file holds the `torvik` entry. A missing, unreadable, oversized or
  /// unparseable file reads as `absent`.
  enum class Entry { absent, on, off };
  /// The row's state in the Connect pane.
  enum class Status { connected, turnedOff, notConnected, notInstalled };

  std::string id;   ///< stable key: lower case with hyphens
  std::string name; ///< display name, also the badge's label
  /// The config file relative to the home folder, as the agent's docs write it; resolved to its
  /// place on this system through Paths.
  std::string file;
  Format format;
  std::vector<Marker> detect;
  std::string after; ///< what the user does after pasting
  std::vector<std::string> alternateFiles;

  /// The thirteen agents, in the order the Connect pane lists them.
  static const std::vector<AgentHost>& all();
  /// The row of the table with the id; none for an unknown id.
  static const AgentHost* withID(std::string_view id);

  /// The config file to read or to name: the first candidate (`file`, then the alternates) of
  /// which anything exists, else `file`.
  std::filesystem::path fileURL(const Paths& paths) const;
  /// Reads the config file; blocking, stateless, fine on any thread.
  Entry entry(const Paths& paths) const;
  /// The answer for the file's text.
  Entry entryIn(std::string_view text) const;
  /// The text that adds the helper at the absolute path to this agent.
  std::string setup(const std::string& helper) const;

  bool operator==(const AgentHost&) const = default;
};

} // namespace torvik

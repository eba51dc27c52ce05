#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// The keys of a `.desktop` file's "[Desktop Entry]" group that tell which application it
/// starts: the Linux counterpart of an application bundle's information dictionary.
struct DesktopEntry {
  std::string type;              ///< "Application" for an application
  std::string name;              ///< the unlocalized "Name"
  std::vector<std::string> exec; ///< the "Exec" command line split into words, quotes removed
  bool hidden = false;           ///< "Hidden=true": the entry counts as deleted

  /// The entry of a file's text; none without a "[Desktop Entry]" group.
  static std::optional<DesktopEntry> parse(std::string_view text);
  /// A value with the escapes \s, \n, \t, \r and \\ resolved.
  static std::string unescapedValue(std::string_view value);
  /// The words of an Exec value: spaces and tabs separate, double quotes group, and inside them
  /// a backslash escapes ", `, $ and \.
  static std::vector<std::string> splitExec(std::string_view exec);
  /// The program the entry starts: the first word, passing over "env" and the assignments that
  /// follow it; none when there is none.
  std::optional<std::string> program() const;

  bool operator==(const DesktopEntry&) const = default;
};

} // namespace torvik

#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

/// The core's UTF-8 text as Qt strings, for the bridges that hand it to the views, and back.
///
/// Every text shown passes through here, and here it takes the last step of every output
/// (`VisibleText`): it loses its invisible characters and direction overrides, so that names,
/// reasons and descriptions from agents, servers and config files cannot turn torvik's own
/// sentences around, and its control characters show as marks, so that none is drawn as a box or
/// ends a screen reader's text at a NUL. Texts that were masked lost the invisible characters
/// already, before the mask; names and paths from config files, which are not masked, lose them
/// here. A text that a view hands back to name something (a server, a tool, a path) is looked up
/// with `core`, which gives the text it was shown for.
namespace torvik::QtText {

/// The text as a view shows it: its lines and tabs kept, every other control character shown as
/// a mark; invalid UTF-8 becomes replacement characters.
QString text(std::string_view value);

inline QString text(const std::string& value) {
  return text(std::string_view(value));
}

/// An absent text is the empty string.
inline QString text(const std::optional<std::string>& value) {
  return value ? text(*value) : QString();
}

/// A name (or other one-line field) as a view shows it: on one line, its line breaks and tabs
/// shown as marks too.
QString line(std::string_view value);

inline QString line(const std::string& value) {
  return line(std::string_view(value));
}

/// The core's text that a view showed as `shown` (what `text` or `line` gave it), as UTF-8; any
/// other text as it is. For names and paths that views hand back.
std::string core(const QString& shown);

} // namespace torvik::QtText

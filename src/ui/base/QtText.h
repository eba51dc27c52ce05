#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

/// The core's UTF-8 text as Qt strings, for the bridges that hand it to the views, and back.
///
/// Every text shown passes through here, and here it loses its invisible characters
/// (`SecretMask::withoutInvisibles`): names, reasons and descriptions from agents, servers and
/// config files then cannot turn torvik's own sentences around. Texts that were masked lost them
/// already, before the mask; names and paths from config files, which are not masked, lose them
/// here. A text that a view
/// hands back to name something (a server, a tool, a path) is looked up with `core`, which gives
/// the text it was shown for.
namespace torvik::QtText {

/// The text as a view shows it, without invisible characters; invalid UTF-8 becomes replacement
/// characters.
QString text(std::string_view value);

inline QString text(const std::string& value) {
  return text(std::string_view(value));
}

/// An absent text is the empty string.
inline QString text(const std::optional<std::string>& value) {
  return value ? text(*value) : QString();
}

/// The core's text that a view showed as `shown` (what `text` gave it), as UTF-8; any other
/// text as it is. For names and paths that views hand back.
std::string core(const QString& shown);

} // namespace torvik::QtText

#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

/// The core's UTF-8 text as Qt strings, for the bridges that hand it to the views.
namespace torvik::QtText {

/// The text as a QString; invalid UTF-8 becomes replacement characters.
inline QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

inline QString text(const std::string& value) {
  return text(std::string_view(value));
}

/// An absent text is the empty string.
inline QString text(const std::optional<std::string>& value) {
  return value ? text(*value) : QString();
}

} // namespace torvik::QtText

#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::WhatsNew {

/// One drawn line of the release notes.
struct Line {
  enum class Kind { heading, bullet };
  Kind kind = Kind::heading;
  /// A heading's plain text, or a bullet's Markdown (drawn as rich text).
  std::string text;

  bool operator==(const Line&) const = default;
};

/// Where the application's release notes live: `<version>.md` in this resource folder.
inline constexpr std::string_view kNotesFolder = ":/release-notes";
/// The version an earlier product's users are treated as coming from.
inline constexpr std::string_view kEarlierVersion = "1.10.6";

/// The running version (the application's version text); empty when none is set.
std::string currentVersion();

/// The notes of a version, read as UTF-8 from `<folder>/<version>.md`; none when there is no
/// such file, it is not valid UTF-8, or it holds no line.
std::optional<std::vector<Line>> notes(const std::string& version,
                                       const QString& folder = QString::fromUtf8(kNotesFolder.data(),
                                                                                 kNotesFolder.size()));

/// The drawn lines of a notes text: "- " starts a bullet; a line starting with "#", or any other
/// line that does not end with "." and holds no Markdown link, is a heading; the rest is skipped.
std::vector<Line> parse(std::string_view text);

/// Whether to show the notes at start: not on a first run (which only records the version as
/// seen), not when the version was seen, and only when notes exist for it.
bool shouldShow(UserDefaults& defaults,
                const std::string& version,
                const QString& folder = QString::fromUtf8(kNotesFolder.data(), kNotesFolder.size()));

/// Treats a user who migrated from the former product as updated rather than new.
void markEarlierRun(UserDefaults& defaults);

} // namespace torvik::WhatsNew

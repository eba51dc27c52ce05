/*
 * Reads a version's release notes into headings and bullets, and decides from the preference store
 * whether they are due. notes() loads the text and hands it to parse(); shouldShow() compares the
 * last seen version before it looks for notes. Since shouldShow() writes that key on a first run,
 * markEarlierRun() has an effect only when it is called before.
 */
#include "ui/app/WhatsNew.h"

#include "model/AppPreferences.h"
#include "platform/Unicode.h"

#include <QCoreApplication>
#include <QFile>

namespace torvik::WhatsNew {
namespace {

using AppPreferences::Keys::kMigratedFromQUABEL;
using AppPreferences::Keys::kWhatsNewLastSeenVersion;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

} // namespace

std::string currentVersion() {
  return QCoreApplication::applicationVersion().toStdString();
}

std::vector<Line> parse(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  // The end of the text counts as a line end, and start then passes size(), which ends the loop:
  // "a\nb" gives lines at 0 and 2, then start is 4.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.starts_with("- ")) {
      lines.push_back({Line::Kind::bullet, std::string(line.substr(2))});
      continue;
    }
    const bool heading = line.starts_with("#") ||
                         (!line.empty() && !line.ends_with(".") && line.find("](") == std::string_view::npos);
    if (!heading) {
      continue;
    }
    std::string_view rest = line;
    // "## Fixed" becomes "Fixed"; a line of # alone leaves nothing and is dropped.
    while (rest.starts_with("#")) {
      rest.remove_prefix(1);
    }
    rest = trimmed(rest);
    if (!rest.empty()) {
      lines.push_back({Line::Kind::heading, std::string(rest)});
    }
  }
  return lines;
}

std::optional<std::vector<Line>> notes(const std::string& version, const QString& folder) {
  if (version.empty() || version.find('/') != std::string::npos || version.starts_with(".")) {
    return std::nullopt; // a version text never names another folder's file
  }
  QFile file(folder + QLatin1Char('/') + QString::fromStdString(version) + QStringLiteral(".md"));
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  const QByteArray bytes = file.read(1024 * 1024);
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!Unicode::isValidUTF8(text)) {
    return std::nullopt;
  }
  std::vector<Line> lines = parse(text);
  if (lines.empty()) {
    return std::nullopt;
  }
  return lines;
}

bool shouldShow(UserDefaults& defaults, const std::string& version, const QString& folder) {
  if (version.empty()) {
    return false;
  }
  const auto seen = defaults.string(kWhatsNewLastSeenVersion);
  if (!seen) {
    defaults.set(kWhatsNewLastSeenVersion, version);
    return false;
  }
  if (*seen == version) {
    return false;
  }
  // The new version is not recorded here, so the answer stays true on later starts until something
  // else writes the key.
  return notes(version, folder).has_value();
}

void markEarlierRun(UserDefaults& defaults) {
  // A last seen version already stored is kept. Otherwise the earlier version written here makes
  // shouldShow() treat the start as an update.
  if (!defaults.contains(kWhatsNewLastSeenVersion) && defaults.contains(kMigratedFromQUABEL)) {
    defaults.set(kWhatsNewLastSeenVersion, std::string(kEarlierVersion));
  }
}

} // namespace torvik::WhatsNew

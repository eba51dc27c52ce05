/*
 * Builds the version line from optional parts and keeps the list of parts with their licences,
 * which is made on the first call and then shared by reference.
 */
#include "settings/AboutText.h"

namespace torvik::AboutText {

std::string versionLine(const std::optional<std::string>& version, const std::optional<std::string>& build) {
  std::string line = "Version " + version.value_or("0");
  // A missing build and an empty one are treated alike, so no empty brackets appear: version "1.2"
  // without a build gives "Version 1.2".
  if (build && !build->empty()) {
    line += " (" + *build + ")";
  }
  return line;
}

const std::vector<Licence>& licences() {
  static const std::vector<Licence> list = {
      {"Qt", "GNU LGPL version 3"},
      {"ICU", "Unicode License V3"},
      {"libcurl", "curl License"},
      {"SQLite", "Public domain"},
      {"OpenSSL (libcrypto)", "Apache License 2.0"},
      {"JSON for Modern C++", "MIT License"},
      {"toml++", "MIT License"},
      {"LibYAML", "MIT License"},
      {"Wayland (libwayland-client)", "MIT License"},
      {"Lucide symbols", "ISC License"},
      {"Tabler Icons", "MIT License"},
      {"Simple Icons logos", "CC0 1.0 Universal"},
      {"Lobe Icons logos", "MIT License"},
  };
  return list;
}

} // namespace torvik::AboutText

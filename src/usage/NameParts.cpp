/*
 * Cuts names at a separator and finds the leading parts that name a known server; the parts are
 * views into the caller's text, which must outlive them.
 */
#include "usage/NameParts.h"

#include "model/NormalizedName.h"

namespace torvik::NameParts {

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = text.find(separator, start);
    // An empty separator would be found at start without moving on, looping for ever, so the text
    // comes back whole.
    if (found == std::string_view::npos || separator.empty()) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
}

std::string join(const std::vector<std::string_view>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      joined.append(separator);
    }
    joined.append(parts[i]);
  }
  return joined;
}

std::size_t knownServerParts(const std::vector<std::string_view>& parts,
                             std::string_view separator,
                             const KnownServers& knownServers) {
  // Longest prefix first, never all the parts: "a__b__c" tests "a__b", then "a". For no parts the
  // size wraps round and the second condition ends the loop at once.
  for (std::size_t count = parts.size() - 1; count >= 1 && count < parts.size(); --count) {
    const std::vector<std::string_view> prefix(parts.begin(),
                                               parts.begin() + static_cast<std::ptrdiff_t>(count));
    if (knownServers.contains(normalizedName(join(prefix, separator)))) {
      return count;
    }
  }
  return 1;
}

} // namespace torvik::NameParts

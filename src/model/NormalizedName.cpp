#include "model/NormalizedName.h"

#include "platform/Unicode.h"

#include <algorithm>

namespace torvik {

std::string normalizedName(std::string_view name) {
  const std::string lower = Unicode::lowercased(name);
  const auto boundaries = Unicode::graphemeBoundaries(lower);
  std::string key;
  key.reserve(lower.size());
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::string_view character(lower.data() + boundaries[i], boundaries[i + 1] - boundaries[i]);
    // A character is judged by its first scalar, as the platform's character properties do.
    const auto scalars = Unicode::codePoints(character.substr(0, std::min<std::size_t>(4, character.size())));
    if (scalars.empty()) {
      continue;
    }
    const char32_t first = scalars.front();
    if (Unicode::isAlphabetic(first) || Unicode::hasNumericType(first)) {
      key.append(character);
    }
  }
  return key;
}

} // namespace torvik

#include "model/NormalizedName.h"

#include "masking/SecretMask.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace torvik {

namespace {

constexpr std::size_t kRememberedNames = 16384;

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The name as it reads: without the characters that draw nothing (a joiner that joins letters of
// its script stays, and so the Persian "می‌خواهم" and "میخواهم" are two words), and without
// the selectors that only choose between a character's text and emoji pictures.
std::string asItReads(std::string_view name) {
  std::string visible = SecretMask::withoutInvisibles(name);
  for (const std::string_view selector : {std::string_view("\uFE0E"), std::string_view("\uFE0F")}) {
    for (auto at = visible.find(selector); at != std::string::npos; at = visible.find(selector, at)) {
      visible.erase(at, selector.size());
    }
  }
  return visible;
}

std::string computedKey(std::string_view name) {
  std::string visible = asItReads(name);
  const std::string lower = Unicode::lowercased(visible);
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
  // A name without a letter or a number ("🚀", "~~~") is its own key as it reads: two such names
  // are two servers, not one of an empty key.
  return key.empty() ? visible : key;
}

} // namespace

std::string normalizedName(std::string_view name) {
  // Every redraw and every status document compares each server's name with the marks, and
  // the Unicode work of a key costs far more than looking it up: each thread remembers the keys
  // it made, a bounded number of them (the set of names in use changes seldom).
  thread_local std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> remembered;
  if (const auto found = remembered.find(name); found != remembered.end()) {
    return found->second;
  }
  std::string key = computedKey(name);
  if (remembered.size() >= kRememberedNames) {
    remembered.clear();
  }
  remembered.emplace(std::string(name), key);
  return key;
}

} // namespace torvik

/*
 * Judges values that config files hold in mixed forms: Booleans are read leniently, texts
 * strictly, and an entry counts as having an endpoint through those same text rules.
 */
#include "model/DiscoveredEntry.h"

namespace torvik {

std::optional<bool> rawBool(const nlohmann::json& value) {
  if (value.is_boolean()) {
    return value.get<bool>();
  }
  // nlohmann's is_number_integer is true for unsigned numbers too, so they are taken here first
  // and never squeezed into a signed type.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number <= 1 ? std::optional<bool>(number == 1) : std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    return number == 0 || number == 1 ? std::optional<bool>(number == 1) : std::nullopt;
  }
  if (value.is_number_float()) {
    // Compared by value, so 1.0 and -0.0 count as well.
    const auto number = value.get<double>();
    return number == 0.0 || number == 1.0 ? std::optional<bool>(number == 1.0) : std::nullopt;
  }
  return std::nullopt;
}

// The pointer refers into the value itself, so it must not outlive or survive a change of that
// value.
const std::string* rawText(const nlohmann::json& value) {
  return value.is_string() ? value.get_ptr<const std::string*>() : nullptr;
}

bool DiscoveredEntry::hasEndpoint() const {
  if (!entry.is_object()) {
    return false;
  }
  for (const char* key : {"command", "url", "serverUrl"}) {
    const auto it = entry.find(key);
    if (it != entry.end()) {
      // An empty or non-text value does not end the search: an empty "command" beside a filled
      // "url" still gives true.
      const std::string* text = rawText(*it);
      if (text && !text->empty()) {
        return true;
      }
    }
  }
  return false;
}

} // namespace torvik

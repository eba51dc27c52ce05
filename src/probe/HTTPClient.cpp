/*
 * Looks up a header by scanning the list in order, folding the case of ASCII letters alone, so the
 * locale plays no part.
 */
#include "probe/HTTPClient.h"

#include <algorithm>

namespace torvik {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // 'A' (65) plus 32 gives 'a' (97); '-' and digits pass unchanged.
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

} // namespace

std::optional<std::string> headerValue(const HTTPHeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equalIgnoringCase(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

} // namespace torvik

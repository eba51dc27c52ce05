/*
 * Gathers the values that masks replace into one list: header values and URL parts are first
 * broken into candidates, and each of them passes through the same filter before it is stored.
 */
#include "masking/SecretMaskHidden.h"

#include "masking/SecretMask.h"
#include "masking/SecretMaskTokens.h"
#include "platform/URLComponents.h"

#include <algorithm>

namespace torvik::SecretMask::detail {

namespace {

// Spaces and tabs only: a value that spans lines keeps its line breaks.
std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

} // namespace

void Hidden::add(std::string_view value) {
  // Trimmed before the checks, so a value met both with and without blanks around it is stored
  // once.
  value = withoutBlanks(value);
  if (holds(value, dots) || !isUsableKnownValue(value) ||
      std::find(m_values.begin(), m_values.end(), value) != m_values.end()) {
    return;
  }
  m_values.emplace_back(value);
}

void Hidden::addHeader(std::string_view name, std::string_view value) {
  for (std::string_view piece : headerValues(name, value, m_headers)) {
    add(piece);
  }
}

void Hidden::addURLPart(std::string_view written) {
  // "a%2Fb" gives "a/b", then "a%2Fb"; where decoding changes nothing, the duplicate check in
  // `add` drops the second.
  if (const auto decoded = percentDecoded(written)) {
    add(*decoded);
  }
  add(written);
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    // Without a further separator, `at` is npos and this takes the whole rest: "a,,b" gives "a",
    // "", "b", and an empty text one empty piece. The pieces point into the caller's text, which
    // must outlive them.
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) {
      return pieces;
    }
    text.remove_prefix(at + 1);
  }
}

} // namespace torvik::SecretMask::detail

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

// Every non-overlapping occurrence, left to right, on the text as it was before this value.
std::string replaceEvery(const std::string& text, std::string_view value) {
  std::size_t at = text.find(value);
  if (at == std::string::npos) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  while (at != std::string::npos) {
    out.append(text, copied, at - copied);
    out += dots;
    copied = at + value.size();
    at = text.find(value, copied);
  }
  out.append(text, copied, std::string::npos);
  return out;
}

} // namespace

void Hidden::add(std::string_view value) {
  value = withoutBlanks(value);
  if (holds(value, dots) || !isUsableKnownValue(value) ||
      std::find(m_values.begin(), m_values.end(), value) != m_values.end()) {
    return;
  }
  m_values.emplace_back(value);
}

void Hidden::addURLPart(std::string_view written) {
  if (const auto decoded = percentDecoded(written)) {
    add(*decoded);
  }
  add(written);
}

std::vector<std::string> usableLongestFirst(const std::vector<std::string>& known) {
  std::vector<std::pair<std::size_t, std::string>> sized;
  for (const auto& value : known) {
    if (isUsableKnownValue(value)) {
      sized.emplace_back(characterCount(value), value);
    }
  }
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> values;
  values.reserve(sized.size());
  for (auto& entry : sized) {
    values.push_back(std::move(entry.second));
  }
  return values;
}

std::string maskKnownValues(std::string text, const std::vector<std::string>& usable) {
  for (const auto& value : usable) {
    text = replaceEvery(text, value);
  }
  return text;
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) {
      return pieces;
    }
    text.remove_prefix(at + 1);
  }
}

} // namespace torvik::SecretMask::detail

#include "model/UntrustedText.h"

#include <algorithm>

namespace torvik::UntrustedText {

std::vector<std::string> fenced(std::string_view text, std::string_view indent, std::string_view label) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // The fence must outrun every backtick run inside, so the text cannot close it early.
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  const std::string prefix(indent);

  std::vector<std::string> lines;
  lines.push_back(prefix + std::string(label));
  lines.push_back(prefix + fence);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line feed right after a carriage return is one character with it, not a split point.
    if (text[i] == '\n' && !(i > 0 && text[i - 1] == '\r')) {
      lines.push_back(prefix + std::string(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  lines.push_back(prefix + std::string(text.substr(start)));
  lines.push_back(prefix + fence);
  return lines;
}

} // namespace torvik::UntrustedText

#include "model/MCPToolInfo.h"

#include "platform/Unicode.h"

namespace torvik {

std::string MCPToolInfo::firstLineDescription() const {
  const std::string text = Unicode::trimmed(description);
  // A line feed right after a carriage return belongs to one CR LF character, which is not a
  // line feed of its own.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      return text.substr(0, i);
    }
  }
  return text;
}

} // namespace torvik

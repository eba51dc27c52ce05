// Fuzzes the YAML block reader: any text parses without crashing, hanging or runaway memory.
#include "formats/YAMLBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto root = torvik::YAMLBlock::parse(text);
  if (root) {
    (void)torvik::YAMLBlock::Value(*root);
  }
  // CR LF line ends read like LF ones.
  if (text.find('\r') == std::string_view::npos && !text.starts_with("\xEF\xBB\xBF")) {
    std::string crlf;
    for (const char c : text) {
      if (c == '\n') {
        crlf += '\r';
      }
      crlf += c;
    }
    if (torvik::YAMLBlock::parse(crlf) != root) {
      std::abort();
    }
  }
  (void)torvik::YAMLBlock::entries(text, "mcp_servers");
  (void)torvik::YAMLBlock::entries(text, "extensions");
  return 0;
}

// Fuzzes the TOML server-table reader and its text helpers.
#include "formats/MCPServersTOML.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto withOff = torvik::MCPServersTOML::servers(text, true);
  const auto withoutOff = torvik::MCPServersTOML::servers(text, false);
  // Leaving switched-off servers out only drops entries; the others stay the same.
  const std::string off(torvik::offMarkerKey);
  std::size_t onCount = 0;
  for (const auto& [name, entry] : withOff) {
    // A file may write the marker's text as a key of its own (as an array); only the reader's
    // Boolean true marks a server off.
    const auto marker = entry.find(off);
    if (marker != entry.end() && *marker == true) {
      continue;
    }
    ++onCount;
    const auto kept = withoutOff.find(name);
    if (kept == withoutOff.end() || kept->second != entry) {
      std::abort();
    }
  }
  if (onCount != withoutOff.size()) {
    std::abort();
  }
  // The credentials Codex fills in from its environment are read as headers, never left as keys.
  for (const auto& [name, entry] : withOff) {
    if (entry.contains("bearer_token_env_var") || entry.contains("env_http_headers")) {
      std::abort();
    }
  }
  const auto entries = torvik::MCPServersTOML::shapeEntries(text);
  if (entries && entries->size() != withOff.size()) {
    std::abort();
  }
  (void)torvik::MCPServersTOML::parseInlineArray(text);
  (void)torvik::MCPServersTOML::splitKey(text);
  (void)torvik::MCPServersTOML::bracketDepth(text);
  return 0;
}

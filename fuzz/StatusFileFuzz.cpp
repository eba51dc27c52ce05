// Feeds arbitrary text to the strict status-file decoder and, when it decodes, checks that the
// document survives writing and reading back, and that every report can be built from it.
#include "status/StatusReport.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvik;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = TorvikStatus::decode(text);
  if (!decoded) {
    return 0;
  }
  const auto again = TorvikStatus::decode(decoded->encoded());
  // Dates lose nothing: the reader takes whole seconds only.
  if (!again || !(*again == *decoded)) {
    std::abort();
  }
  const Date now = decoded->generated + std::chrono::minutes(5);
  const auto load = StatusLoad(*decoded);
  const auto running = [](const TorvikStatus&) { return true; };
  (void)StatusReport::statusText(load, now, running);
  (void)StatusReport::problemsText(load, now, running);
  (void)StatusReport::switchesText(load, now, running);
  for (const auto& server : decoded->servers) {
    (void)StatusReport::serverText(load, server.name, now, running);
  }
  return 0;
}

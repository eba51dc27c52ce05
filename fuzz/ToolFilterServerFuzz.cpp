// Feeds arbitrary server output through the line splitter, in chunks, and the filter's server
// rules: a rewritten line is one line of JSON with no hidden tool left to remove, and an
// unchanged line is the very same text.
#include "helper/FilterLineSplitter.h"
#include "helper/FilterProxy.h"
#include "helper/ToolFilterCore.h"
#include "platform/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace torvik;

const ToolFilterCore::ToolNames kHidden{"echo", "a/b", "\xC3\xA9"};

void filter(std::string_view line) {
  const auto changed = FilterProxy::filtered(line, kHidden);
  if (!changed) {
    return;
  }
  if (changed->find('\n') != std::string::npos || !Json::parseContainer(*changed)) {
    std::abort();
  }
  // Removing again finds nothing: every hidden tool is gone.
  if (ToolFilterCore::changedFromServer(*changed, kHidden)) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> whole;
  {
    FilterLineSplitter splitter;
    splitter.feed(input, [&whole](std::string_view line) {
      whole.emplace_back(line);
      filter(line);
    });
    if (auto last = splitter.finish()) {
      whole.push_back(std::move(*last));
      filter(whole.back());
    }
  }
  // The same stream in small chunks gives the same lines.
  const std::size_t chunk = input.empty() ? 1 : static_cast<unsigned char>(input.back()) % 13 + 1;
  FilterLineSplitter splitter;
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    for (auto& line : splitter.feed(input.substr(at, chunk))) {
      pieces.push_back(std::move(line));
    }
  }
  if (auto last = splitter.finish()) {
    pieces.push_back(std::move(*last));
  }
  if (pieces != whole) {
    std::abort();
  }
  return 0;
}

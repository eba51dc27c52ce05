// Fuzzes the comment and trailing-comma pre-pass, the reading of lone halves of surrogate pairs,
// and the JSON config reader behind them.
#include "discovery/JSONC.h"
#include "discovery/JSONConfigShape.h"
#include "platform/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string plain = torvik::JSONC::plainJSON(text);
  // Strict JSON has neither comments nor trailing commas, so the pre-pass must leave it alone.
  if (torvik::Json::parse(text) && plain != text) {
    std::abort();
  }
  (void)torvik::Json::parse(plain);
  // A strict text holds no lone half of a surrogate pair; replacing them keeps every offset and
  // leaves none.
  if (torvik::Json::parse(text) && !torvik::Json::loneSurrogates(text).empty()) {
    std::abort();
  }
  if (const auto replaced = torvik::Json::withLoneSurrogatesReplaced(text)) {
    if (replaced->size() != text.size() || !torvik::Json::loneSurrogates(*replaced).empty()) {
      std::abort();
    }
  }
  for (const bool genericKeys : {true, false}) {
    if (const auto entries = torvik::JSONConfigShape::parse(text, genericKeys)) {
      if (entries->empty()) {
        std::abort();
      }
      for (const auto& entry : *entries) {
        (void)torvik::Json::dump(entry.entry);
      }
    }
  }
  return 0;
}

// Feeds arbitrary text to the usage.json decoder and, when it decodes, checks that the counts
// and cursors survive writing and reading back unchanged.
#include "usage/UsageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvik;
  // East of UTC, so that files without versions move their days.
  static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Tokyo"));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = UsageFile::decode(text, *zone);
  if (!decoded) {
    return 0;
  }
  const auto again =
      UsageFile::decode(UsageFile::encode(decoded->buckets, decoded->toolBuckets, decoded->cursors), *zone);
  if (!again || again->version != UsageFile::kVersion || again->buckets != decoded->buckets ||
      again->toolBuckets != decoded->toolBuckets || again->cursors != decoded->cursors) {
    std::abort();
  }
  return 0;
}

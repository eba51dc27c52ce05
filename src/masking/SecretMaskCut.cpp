// Cutting a masked text to a length.

#include "masking/SecretMask.h"
#include "platform/Unicode.h"

namespace torvik::SecretMask {

namespace {

constexpr std::string_view kBullet = "\u2022";

} // namespace

std::string cut(std::string_view scrubbed, std::size_t limit) {
  std::string kept = Unicode::graphemePrefix(scrubbed, limit);
  if (kept.size() == scrubbed.size() || !scrubbed.substr(kept.size()).starts_with(kBullet)) {
    return kept;
  }
  // The limit falls in a mask (or between two): the masks of that run are left out whole, as a
  // part of one would read as a text of its own.
  while (std::string_view(kept).ends_with(kBullet)) {
    kept.resize(kept.size() - kBullet.size());
  }
  return kept;
}

} // namespace torvik::SecretMask

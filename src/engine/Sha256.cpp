#include "engine/Sha256.h"

#include <algorithm>
#include <openssl/evp.h>

namespace torvik::Sha256 {

Digest digest(std::string_view bytes) {
  Digest result{};
  unsigned int length = 0;
  // One-shot digest: no context to leak, and SHA-256 never fails on a well-formed call.
  EVP_Digest(bytes.data(), bytes.size(), result.data(), &length, EVP_sha256(), nullptr);
  return result;
}

std::string hex(const Digest& digest, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  const std::size_t bytes = std::min(count, digest.size());
  text.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

} // namespace torvik::Sha256

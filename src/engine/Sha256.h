#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// SHA-256 of bytes, through libcrypto.
namespace torvik::Sha256 {

using Digest = std::array<uint8_t, 32>;

/// The digest of the bytes.
Digest digest(std::string_view bytes);
/// The first `count` bytes of a digest as lower-case hexadecimal digits.
std::string hex(const Digest& digest, std::size_t count = 32);

} // namespace torvik::Sha256

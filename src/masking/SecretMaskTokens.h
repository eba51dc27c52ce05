#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Word tests shared by the parts of SecretMask; not for use outside it.
namespace torvik::SecretMask::detail {

/// The words that make a name look secret.
inline constexpr std::array<std::string_view, 14> secretWords = {
    "key",    "token",      "secret", "password", "passwd",  "pwd",       "auth",
    "bearer", "credential", "cookie", "session",  "private", "signature", "access"};

/// User-perceived characters of the text (a cheap count for ASCII text).
std::size_t characterCount(std::string_view text);
/// Lower-cased text (a cheap path for ASCII text).
std::string lowercased(std::string_view text);
/// Every character an ASCII letter or digit, with at least two of each.
bool isMixedWord(std::string_view word);
/// Long enough, not a plain word, not a number and not only `${…}` variable references: worth
/// masking wherever it appears.
bool isUsableKnownValue(std::string_view value);
/// A letter or a number of any script, judged by the character's first scalar.
bool isLetterOrNumberCharacter(std::string_view character);

} // namespace torvik::SecretMask::detail
